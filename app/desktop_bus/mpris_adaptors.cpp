#include "app/desktop_bus/mpris_adaptors.h"

#include "app/desktop_bus/desktop_bus.h"

namespace tunvell {

MediaPlayerAdaptor::MediaPlayerAdaptor(DesktopBus& bus) : QDBusAbstractAdaptor(&bus), bus_(bus) {}

QString MediaPlayerAdaptor::Identity() const {
    return QStringLiteral("Tunvell");
}

QString MediaPlayerAdaptor::DesktopEntry() const {
    return QStringLiteral("tunvell");
}

void MediaPlayerAdaptor::Raise() {
    bus_.Raise();
}

void MediaPlayerAdaptor::Quit() {
    bus_.Quit();
}

PlayerAdaptor::PlayerAdaptor(DesktopBus& bus) : QDBusAbstractAdaptor(&bus), bus_(bus) {}

QString PlayerAdaptor::PlaybackStatus() const {
    return bus_.PlaybackStatus();
}

QVariantMap PlayerAdaptor::Metadata() const {
    return bus_.Metadata();
}

double PlayerAdaptor::Volume() const {
    return bus_.Volume();
}

void PlayerAdaptor::SetVolume(double volume) {
    bus_.SetVolume(volume);
}

qlonglong PlayerAdaptor::Position() const {
    return bus_.Position();
}

bool PlayerAdaptor::HasSongs() const {
    return bus_.HasSongs();
}

void PlayerAdaptor::Next() {
    bus_.Next();
}

void PlayerAdaptor::Previous() {
    bus_.Previous();
}

void PlayerAdaptor::Pause() {
    bus_.Pause();
}

void PlayerAdaptor::PlayPause() {
    bus_.PlayPause();
}

void PlayerAdaptor::Stop() {
    bus_.Stop();
}

void PlayerAdaptor::Play() {
    bus_.Play();
}

void PlayerAdaptor::Seek(qlonglong Offset) {
    bus_.Seek(Offset);
}

void PlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
    bus_.SetPosition(TrackId, Position);
}

void PlayerAdaptor::OpenUri(const QString&, const QDBusMessage& message) {
    // The player plays what its list holds; it opens nothing from outside.
    bus_.Refuse(message, QStringLiteral("Tunvell opens no addresses."));
}

}  // namespace tunvell
