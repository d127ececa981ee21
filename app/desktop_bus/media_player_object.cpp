#include "app/desktop_bus/media_player_object.h"

#include <optional>

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include "app/desktop_bus/desktop_bus.h"

namespace tunvell {

namespace {

const QString PROPERTIES_INTERFACE = QStringLiteral("org.freedesktop.DBus.Properties");

// Inside the object's node: the interfaces; Qt adds the standard ones.
const char* const INTROSPECTION = R"(  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek">
      <arg name="Offset" type="x" direction="in"/>
    </method>
    <method name="SetPosition">
      <arg name="TrackId" type="o" direction="in"/>
      <arg name="Position" type="x" direction="in"/>
    </method>
    <method name="OpenUri">
      <arg name="Uri" type="s" direction="in"/>
    </method>
    <signal name="Seeked">
      <arg name="Position" type="x"/>
    </signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
)";

struct Method {
    const char* name;
    const char* signature;
    std::optional<DesktopBus::Command> command;  // the methods without arguments
};

const Method ROOT_METHODS[] = {
    {"Raise", "", DesktopBus::Command::Raise},
    {"Quit", "", DesktopBus::Command::Quit},
};

const Method PLAYER_METHODS[] = {
    {"Next", "", DesktopBus::Command::Next},
    {"Previous", "", DesktopBus::Command::Previous},
    {"Pause", "", DesktopBus::Command::Pause},
    {"PlayPause", "", DesktopBus::Command::PlayPause},
    {"Stop", "", DesktopBus::Command::Stop},
    {"Play", "", DesktopBus::Command::Play},
    {"Seek", "x", std::nullopt},
    {"SetPosition", "ox", std::nullopt},
    {"OpenUri", "s", std::nullopt},
};

template <std::size_t N>
const Method* FindMethod(const Method (&methods)[N], const QString& name) {
    for (const Method& method : methods) {
        if (name == QLatin1String(method.name)) {
            return &method;
        }
    }
    return nullptr;
}

bool IsOurs(const QString& interface) {
    return interface == MEDIA_ROOT_INTERFACE || interface == MEDIA_PLAYER_INTERFACE;
}

QDBusMessage InvalidArgs(const QDBusMessage& message, const QString& expected) {
    return message.createErrorReply(
        QDBusError::InvalidArgs, QStringLiteral("%1 takes (%2), not (%3)")
                                     .arg(message.member(), expected, message.signature()));
}

}  // namespace

MediaPlayerObject::MediaPlayerObject(DesktopBus& bus) : bus_(bus) {}

QString MediaPlayerObject::introspect(const QString&) const {
    return QString::fromLatin1(INTROSPECTION);
}

void MediaPlayerObject::Reply(const QDBusMessage& reply) {
    connection_->send(reply);
}

bool MediaPlayerObject::handleMessage(const QDBusMessage& message,
                                      const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    connection_ = &connection;
    const QString interface = message.interface();
    if (interface == PROPERTIES_INTERFACE) {
        const QString& member = message.member();
        if (member == QLatin1String("Get")) {
            GetProperty(message);
        } else if (member == QLatin1String("Set")) {
            SetProperty(message);
        } else if (member == QLatin1String("GetAll")) {
            GetAllProperties(message);
        } else {
            Reply(message.createErrorReply(QDBusError::UnknownMethod,
                                           QStringLiteral("No method %1").arg(member)));
        }
        return true;
    }
    if (IsOurs(interface)) {
        return CallMethod(interface, message);
    }
    if (interface.isEmpty()) {
        // A call may leave out the interface: the first that has the method.
        if (FindMethod(PLAYER_METHODS, message.member())) {
            return CallMethod(MEDIA_PLAYER_INTERFACE, message);
        }
        if (FindMethod(ROOT_METHODS, message.member())) {
            return CallMethod(MEDIA_ROOT_INTERFACE, message);
        }
    }
    // The standard interfaces (introspection) are Qt's.
    return false;
}

bool MediaPlayerObject::CallMethod(const QString& interface, const QDBusMessage& message) {
    const Method* method = interface == MEDIA_ROOT_INTERFACE
                               ? FindMethod(ROOT_METHODS, message.member())
                               : FindMethod(PLAYER_METHODS, message.member());
    if (method == nullptr) {
        Reply(message.createErrorReply(
            QDBusError::UnknownMethod,
            QStringLiteral("No method %1 in %2").arg(message.member(), interface)));
        return true;
    }
    const QString signature = QLatin1String(method->signature);
    if (message.signature() != signature) {
        Reply(InvalidArgs(message, signature));
        return true;
    }
    const QVariantList arguments = message.arguments();
    const QString name = message.member();
    if (name == QLatin1String("Seek")) {
        bus_.Seek(arguments.at(0).toLongLong(), message);
    } else if (name == QLatin1String("SetPosition")) {
        bus_.SetPosition(arguments.at(0).value<QDBusObjectPath>().path(),
                         arguments.at(1).toLongLong(), message);
    } else if (name == QLatin1String("OpenUri")) {
        // The player plays what its list holds; it opens nothing from outside.
        Reply(message.createErrorReply(QDBusError::NotSupported,
                                       QStringLiteral("Tunvell opens no addresses.")));
    } else if (method->command) {
        bus_.Run(*method->command, message);
    }
    return true;
}

void MediaPlayerObject::GetProperty(const QDBusMessage& message) {
    if (message.signature() != QLatin1String("ss")) {
        Reply(InvalidArgs(message, QStringLiteral("ss")));
        return;
    }
    const QString interface = message.arguments().at(0).toString();
    const QString name = message.arguments().at(1).toString();
    QVariant value;
    if (interface == MEDIA_PLAYER_INTERFACE || interface.isEmpty()) {
        value = bus_.PlayerProperties().value(name);
    }
    if (!value.isValid() && (interface == MEDIA_ROOT_INTERFACE || interface.isEmpty())) {
        value = bus_.RootProperties().value(name);
    }
    if (!value.isValid()) {
        Reply(message.createErrorReply(
            IsOurs(interface) || interface.isEmpty() ? QDBusError::UnknownProperty
                                                     : QDBusError::UnknownInterface,
            QStringLiteral("No property %1 in %2").arg(name, interface)));
        return;
    }
    Reply(message.createReply(QVariant::fromValue(QDBusVariant(value))));
}

void MediaPlayerObject::GetAllProperties(const QDBusMessage& message) {
    if (message.signature() != QLatin1String("s")) {
        Reply(InvalidArgs(message, QStringLiteral("s")));
        return;
    }
    const QString interface = message.arguments().at(0).toString();
    if (interface == MEDIA_PLAYER_INTERFACE) {
        Reply(message.createReply(bus_.PlayerProperties()));
    } else if (interface == MEDIA_ROOT_INTERFACE) {
        Reply(message.createReply(bus_.RootProperties()));
    } else {
        Reply(message.createErrorReply(QDBusError::UnknownInterface,
                                       QStringLiteral("No interface %1 here").arg(interface)));
    }
}

void MediaPlayerObject::SetProperty(const QDBusMessage& message) {
    if (message.signature() != QLatin1String("ssv")) {
        Reply(InvalidArgs(message, QStringLiteral("ssv")));
        return;
    }
    const QString interface = message.arguments().at(0).toString();
    const QString name = message.arguments().at(1).toString();
    const QVariant value = message.arguments().at(2).value<QDBusVariant>().variant();
    const bool writable = interface == MEDIA_PLAYER_INTERFACE &&
                          (name == QLatin1String("Volume") || name == QLatin1String("Rate"));
    if (!writable) {
        const bool known = (interface == MEDIA_PLAYER_INTERFACE &&
                            bus_.PlayerProperties().contains(name)) ||
                           (interface == MEDIA_ROOT_INTERFACE && bus_.RootProperties().contains(name));
        Reply(message.createErrorReply(
            known ? QDBusError::PropertyReadOnly
                  : (IsOurs(interface) ? QDBusError::UnknownProperty : QDBusError::UnknownInterface),
            QStringLiteral("%1 %2 cannot be written").arg(interface, name)));
        return;
    }
    if (value.metaType() != QMetaType::fromType<double>()) {
        Reply(message.createErrorReply(
            QDBusError::InvalidArgs,
            QStringLiteral("%1 is a double (d), not %2").arg(name, QString::fromLatin1(value.typeName()))));
        return;
    }
    // Rate: only the normal speed is played; 1.0 is what it is, and any other
    // speed is let go.
    if (name == QLatin1String("Volume")) {
        bus_.SetVolume(value.toDouble());
    }
    Reply(message.createReply());
}

}  // namespace tunvell
