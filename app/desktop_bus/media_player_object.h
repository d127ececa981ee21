#pragma once

#include <QDBusVirtualObject>

namespace tunvell {

class DesktopBus;

// The media player object at its path on the bus: the two interfaces and
// their properties. It only checks and translates: a call whose arguments do
// not fit answers InvalidArgs, and every other goes to the DesktopBus, which
// answers it.
//
// It sees each message itself, rather than leaving the properties to Qt, so
// that a wrong-typed value is refused as such and a command can be answered
// before it acts.
class MediaPlayerObject final : public QDBusVirtualObject {
public:
    explicit MediaPlayerObject(DesktopBus& bus);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    bool CallMethod(const QString& interface, const QDBusMessage& message);
    void GetProperty(const QDBusMessage& message);
    void SetProperty(const QDBusMessage& message);
    void GetAllProperties(const QDBusMessage& message);
    void Reply(const QDBusMessage& reply);

    DesktopBus& bus_;
    const QDBusConnection* connection_ = nullptr;  // of the message being handled
};

}  // namespace tunvell
