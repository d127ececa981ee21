#include "app/accessibility_bus_guard.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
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

// A property call the bridge reads safely: Get (interface, name) or Set
// (interface, name, value).
bool IsWellFormedPropertyCall(const QDBusMessage& message) {
    const QString signature = message.signature();
    return (message.member() == QLatin1String("Get") && signature == QLatin1String("ss")) ||
           (message.member() == QLatin1String("Set") && signature == QLatin1String("ssv"));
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
        if (message.interface() == PROPERTIES_INTERFACE && !IsWellFormedPropertyCall(message)) {
            return false;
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
