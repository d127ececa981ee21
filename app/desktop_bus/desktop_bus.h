#pragma once

#include <cstdint>
#include <memory>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

#include "app/desktop_bus/media_state.h"

namespace tunvell {

class AudioWatch;
class MainWindow;
class MediaPlayerObject;

inline const QString MEDIA_PLAYER_SERVICE = QStringLiteral("org.mpris.MediaPlayer2.tunvell");
inline const QString MEDIA_PLAYER_PATH = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString MEDIA_ROOT_INTERFACE = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString MEDIA_PLAYER_INTERFACE = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The errors a command that cannot act now answers with.
inline const QString ERROR_BUSY = QStringLiteral("org.mpris.MediaPlayer2.tunvell.Error.Busy");
inline const QString ERROR_NOTHING_TO_PLAY =
    QStringLiteral("org.mpris.MediaPlayer2.tunvell.Error.NothingToPlay");
inline const QString ERROR_NO_SELECTION =
    QStringLiteral("org.mpris.MediaPlayer2.tunvell.Error.NoSelection");
inline const QString ERROR_NOT_SEEKABLE =
    QStringLiteral("org.mpris.MediaPlayer2.tunvell.Error.NotSeekable");

// The player on the desktop's session bus: the media keys, a headset's buttons,
// the desktop's media widget and playerctl reach the handlers the buttons and
// the tray menu call, and the desktop hears what the player does.
//
// Every call is answered before the handler it runs, and no call waits: a
// command that cannot act now (a modal window or a box is open, nothing to act
// on) is answered with an error and forgotten. A handler that shows a box
// shows it after the answer has left, as it does for the window's buttons.
//
// Nothing here runs on a timer: reads are answered when asked, and changes are
// announced when the audio watch, the transport, the song list or the
// player's volume says that something changed.
class DesktopBus : public QObject {
    Q_OBJECT
public:
    // `lengths` tells how long a song not yet opened lasts; without one, the
    // audio watch opens the file to learn it.
    DesktopBus(MainWindow& window, AudioWatch& audio, QDBusConnection connection,
               LengthProbe lengths = {});
    ~DesktopBus() override;

    // Puts the object on the bus and takes the player's name; false (and
    // nothing on the bus) without a bus or when the name is taken.
    bool Attach();

    const MediaState& State() const { return state_; }

    enum class Command { Raise, Quit, Play, Pause, PlayPause, Stop, Next, Previous };
    // Each answers `call`, then acts; or answers an error and does nothing.
    void Run(Command command, const QDBusMessage& call);
    void Seek(std::int64_t offset, const QDBusMessage& call);
    void SetPosition(const QString& track, std::int64_t position, const QDBusMessage& call);
    // Properties the desktop may write; they act at once, as they open nothing.
    void SetVolume(double volume);

    QVariantMap RootProperties() const;
    // With Position, which is read but never announced.
    QVariantMap PlayerProperties() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Answer(const QDBusMessage& call);
    void Refuse(const QDBusMessage& call, const QString& error, const QString& why);
    // Goes to a place of the current song: to the microsecond, or past its
    // end to the next song when `pastEndIsNext`, else nowhere.
    void MoveTo(std::int64_t microseconds, bool pastEndIsNext);
    // What Pause does: the sound stops where it is, or, between two songs,
    // the next one does not start.
    void Pause();
    void RaiseWindow();
    void SongListChanged();
    // What PropertiesChanged tells.
    QVariantMap AnnouncedProperties() const;
    void AnnounceLater();
    void Announce();
    void AnnounceSeek(std::int64_t bytes);
    // Answers a seek call at once, or refuses it (a dialog open, nothing to
    // seek); true when the seek is to be made.
    bool AnswerSeek(const QDBusMessage& call);
    void Detach();

    MainWindow& window_;
    AudioWatch& audio_;
    QDBusConnection connection_;
    MediaState state_;
    std::unique_ptr<MediaPlayerObject> object_;
    QVariantMap announced_;
    bool announceQueued_ = false;
    bool attached_ = false;
};

// The player on the session bus, when there is one.
std::unique_ptr<DesktopBus> OfferOnSessionBus(MainWindow& window, AudioWatch& audio);

}  // namespace tunvell
