#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

#include "app/desktop_bus/commands_in_turn.h"

namespace tunvell {

class AudioWatch;
class MainWindow;
class PlayerAdaptor;

inline const QString MEDIA_PLAYER_SERVICE = QStringLiteral("org.mpris.MediaPlayer2.tunvell");
inline const QString MEDIA_PLAYER_PATH = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString MEDIA_PLAYER_INTERFACE = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The track id before any song has been started.
inline const QString NO_TRACK_PATH = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// The player on the desktop's session bus: the media keys, a headset's buttons,
// the desktop's media widget and playerctl reach the handlers the buttons and
// the tray menu call, and the desktop hears what the window shows.
//
// Nothing here runs on a timer: reads are answered when asked, and changes are
// announced when the audio watch, the volume slider or the song list says that
// something changed.
class DesktopBus : public QObject {
    Q_OBJECT
public:
    DesktopBus(MainWindow& window, AudioWatch& audio, QDBusConnection connection);
    ~DesktopBus() override;

    // Puts the object on the bus and takes the player's name; false (and
    // nothing on the bus) without a bus or when the name is taken.
    bool Attach();

    // What the player properties read.
    QString PlaybackStatus() const;
    QVariantMap Metadata() const;
    double Volume() const;
    qlonglong Position() const;
    bool HasSongs() const;

    // The commands; each runs in its turn (see CommandsInTurn).
    void Raise();
    void Quit();
    void PlayPause();
    void Play();
    void Pause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& track, qlonglong position);
    void SetVolume(double volume);
    // Answers a call that the player does not support with an error.
    void Refuse(const QDBusMessage& call, const QString& reason);

private:
    void InTurn(std::function<void(MainWindow&)> command);
    void SeekTo(std::int64_t microseconds);
    // Of the current stream: bus times are of the song's own sound.
    std::int64_t BytesPerSecond() const;
    QString TrackId() const;
    QVariantMap PlayerProperties() const;
    void AnnounceLater();
    void Announce();
    void AnnounceSeek(std::int64_t bytes);
    void Detach();

    MainWindow& window_;
    AudioWatch& audio_;
    QDBusConnection connection_;
    PlayerAdaptor* player_;  // owned by this object, as Qt's adaptors are
    CommandsInTurn commands_;
    QVariantMap announced_;
    bool announceQueued_ = false;
    bool attached_ = false;
};

// The player on the session bus, when there is one.
std::unique_ptr<DesktopBus> OfferOnSessionBus(MainWindow& window, AudioWatch& audio);

}  // namespace tunvell
