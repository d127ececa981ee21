#include "app/accessibility_bus_guard.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QTimer>

namespace tunvell {

namespace {

// The bridge's own names: the connection to the accessibility bus and the
// tree of objects it serves.
const QString ACCESSIBILITY_CONNECTION = QStringLiteral("a11y");
const QString ACCESSIBLE_OBJECTS = QStringLiteral("/org/a11y/atspi/accessible");
const QString PROPERTIES_INTERFACE = QStringLiteral("org.freedesktop.DBus.Properties");
const QString VALUE_INTERFACE = QStringLiteral("org.a11y.atspi.Value");

// A property call the bridge reads safely: Get (interface, name) or Set
// (interface, name, value).
bool IsWellFormedPropertyCall(const QDBusMessage& message) {
    const QString signature = message.signature();
    return (message.member() == QLatin1String("Get") && signature == QLatin1String("ss")) ||
           (message.member() == QLatin1String("Set") && signature == QLatin1String("ssv"));
}

// The bridge names each object by its accessible's id.
QAccessibleInterface* ObjectAt(const QString& path) {
    const QString prefix = ACCESSIBLE_OBJECTS + QLatin1Char('/');
    if (!path.startsWith(prefix)) {
        return nullptr;
    }
    bool ok = false;
    const uint id = QStringView(path).mid(prefix.size()).toUInt(&ok);
    return ok ? QAccessible::accessibleInterface(id) : nullptr;
}

// Qt 6.4's bridge gives a value only as a number (a slider's position in
// steps); AT-SPI also asks for its text, which a screen reader speaks instead:
// the time of the progress slider ("1:23 / 3:00"), the share of the volume.
// Qt's accessibility interface has that text: it is answered from there.
bool AnswerValueText(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.member() != QLatin1String("Get") || message.signature() != QLatin1String("ss")) {
        return false;
    }
    const QList<QVariant> arguments = message.arguments();
    if (arguments.at(0).toString() != VALUE_INTERFACE ||
        arguments.at(1).toString() != QLatin1String("Text")) {
        return false;
    }
    QAccessibleInterface* object = ObjectAt(message.path());
    if (object == nullptr || object->valueInterface() == nullptr) {
        return false;
    }
    QDBusConnection(connection)
        .send(message.createReply(
            QVariant::fromValue(QDBusVariant(object->text(QAccessible::Value)))));
    return true;
}

class GuardedObjects : public QDBusVirtualObject {
public:
    GuardedObjects(QDBusVirtualObject& bridge, QObject* parent)
        : QDBusVirtualObject(parent), bridge_(&bridge) {}

    QString introspect(const QString& path) const override {
        return bridge_ ? bridge_->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (!bridge_) {
            return false;
        }
        if (message.interface() == PROPERTIES_INTERFACE) {
            if (!IsWellFormedPropertyCall(message)) {
                return false;
            }
            if (AnswerValueText(message, connection)) {
                return true;
            }
        }
        return bridge_->handleMessage(message, connection);
    }

private:
    QPointer<QDBusVirtualObject> bridge_;
};

void PlaceGuard() {
    QDBusConnection bus(ACCESSIBILITY_CONNECTION);
    if (!bus.isConnected()) {
        return;
    }
    QObject* served = bus.objectRegisteredAt(ACCESSIBLE_OBJECTS);
    auto* bridge = qobject_cast<QDBusVirtualObject*>(served);
    if (bridge == nullptr || dynamic_cast<GuardedObjects*>(bridge) != nullptr) {
        return;
    }
    // Owned by the bridge's object, so it goes when the bridge does.
    auto* guard = new GuardedObjects(*bridge, bridge);
    bus.unregisterObject(ACCESSIBLE_OBJECTS, QDBusConnection::UnregisterTree);
    if (!bus.registerVirtualObject(ACCESSIBLE_OBJECTS, guard, QDBusConnection::SubPath)) {
        // Leave the bridge as it was rather than without its objects.
        bus.registerVirtualObject(ACCESSIBLE_OBJECTS, bridge, QDBusConnection::SubPath);
        delete guard;
    }
}

// The bridge serves its objects from the moment it becomes active, which comes
// when a screen reader or another client turns accessibility on.
class BridgeWatch : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        if (active) {
            // The bridge registers its objects right after it tells of the change.
            QTimer::singleShot(0, PlaceGuard);
        }
    }
};

}  // namespace

void GuardAccessibilityBus() {
    // Qt keeps its observers until the very end of the process, past the
    // destruction of statics: the watch is never destroyed.
    static BridgeWatch* const watch = [] {
        auto* made = new BridgeWatch;
        QAccessible::installActivationObserver(made);
        return made;
    }();
    Q_UNUSED(watch);
    PlaceGuard();
}

}  // namespace tunvell
