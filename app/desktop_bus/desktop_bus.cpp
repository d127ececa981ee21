#include "app/desktop_bus/desktop_bus.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QDBusObjectPath>
#include <QEvent>
#include <QListWidget>
#include <QSlider>

#include "app/desktop_bus/audio_watch.h"
#include "app/desktop_bus/media_player_object.h"
#include "app/desktop_bus/media_values.h"
#include "app/main_window.h"
#include "app/main_window_controls.h"
#include "app/shell.h"
#include "app/tray_menu.h"
#include "core/player_state.h"
#include "playback/transport.h"
#include "volume/volume_control.h"

namespace tunvell {

namespace {

const QString PROPERTIES_INTERFACE = QStringLiteral("org.freedesktop.DBus.Properties");
const QString A_DIALOG_IS_OPEN = QStringLiteral("a dialog is open");

}  // namespace

DesktopBus::DesktopBus(MainWindow& window, AudioWatch& audio, QDBusConnection connection,
                       LengthProbe lengths)
    : window_(window),
      audio_(audio),
      connection_(std::move(connection)),
      state_(
          window, audio,
          lengths ? std::move(lengths)
                  : [&audio](const SongPath& path) { return audio.ProbeLength(path); }),
      object_(std::make_unique<MediaPlayerObject>(*this)) {}

DesktopBus::~DesktopBus() {
    Detach();
}

bool DesktopBus::Attach() {
    if (attached_ || !connection_.isConnected()) {
        return attached_;
    }
    if (!connection_.registerVirtualObject(MEDIA_PLAYER_PATH, object_.get())) {
        return false;
    }
    if (!connection_.registerService(MEDIA_PLAYER_SERVICE)) {
        connection_.unregisterObject(MEDIA_PLAYER_PATH);
        return false;
    }
    attached_ = true;
    announced_ = AnnouncedProperties();

    window_.TransportHandlers().SetSongStartedListener(
        [this](const QString& itemText, const SongPath& path) {
            state_.SongStarted(itemText, path);
            AnnounceLater();
        });
    connect(&audio_, &AudioWatch::changed, this, &DesktopBus::AnnounceLater);
    connect(&audio_, &AudioWatch::positionSet, this, &DesktopBus::AnnounceSeek);
    window_.Volume().SetListener([this](std::int32_t) { AnnounceLater(); });
    QListWidget& songs = *window_.Controls().列表框歌曲;
    connect(&songs, &QListWidget::itemSelectionChanged, this, &DesktopBus::AnnounceLater);
    const QAbstractItemModel* model = songs.model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &DesktopBus::SongListChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &DesktopBus::SongListChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &DesktopBus::SongListChanged);
    connect(model, &QAbstractItemModel::dataChanged, this, &DesktopBus::SongListChanged);
    // A modal window blocks the main window: the commands' Can... change.
    window_.installEventFilter(this);
    // A new instance may take the name as soon as this one's window is gone.
    connect(&window_, &MainWindow::windowDestroyed, this, &DesktopBus::Detach);
    return true;
}

void DesktopBus::Detach() {
    if (!attached_) {
        return;
    }
    attached_ = false;
    window_.TransportHandlers().SetSongStartedListener({});
    window_.Volume().SetListener({});
    window_.removeEventFilter(this);
    disconnect(&audio_, nullptr, this, nullptr);
    connection_.unregisterService(MEDIA_PLAYER_SERVICE);
    connection_.unregisterObject(MEDIA_PLAYER_PATH);
}

void DesktopBus::SongListChanged() {
    state_.SongListChanged();
    AnnounceLater();
}

bool DesktopBus::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ &&
        (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked)) {
        AnnounceLater();
    }
    return QObject::eventFilter(watched, event);
}

void DesktopBus::Answer(const QDBusMessage& call) {
    // Sent now, before the handler runs: the bus's own thread delivers it
    // even while a box of that handler waits for the user.
    call.setDelayedReply(true);
    connection_.send(call.createReply());
}

void DesktopBus::Refuse(const QDBusMessage& call, const QString& error, const QString& why) {
    call.setDelayedReply(true);
    connection_.send(call.createErrorReply(error, why));
}

void DesktopBus::Run(Command command, const QDBusMessage& call) {
    if (command == Command::Raise) {
        Answer(call);
        RaiseWindow();
        return;
    }
    // Run inside a modal window's wait, a handler would meet the player half
    // way through another; kept for later, it would surprise the user when
    // the window closes. So it does not run at all.
    if (MediaState::ModalWindowOpen()) {
        Refuse(call, ERROR_BUSY, A_DIALOG_IS_OPEN);
        return;
    }
    Transport& transport = window_.TransportHandlers();
    switch (command) {
        case Command::Raise:
            break;
        case Command::Quit:
            Answer(call);
            ExitPlayer(window_);
            return;
        case Command::PlayPause:
            if (state_.Status() == Playback::Playing) {
                Answer(call);
                Pause();
                break;
            }
            [[fallthrough]];
        case Command::Play:
            if (state_.Status() == Playback::Playing) {
                Answer(call);
                break;
            }
            if (state_.StreamPaused()) {
                Answer(call);
                transport.ResumePaused();
                break;
            }
            if (!state_.CanPlay()) {
                // The play button would open the file dialog on an empty list.
                Refuse(call, ERROR_NOTHING_TO_PLAY,
                       state_.HasSongs()
                           ? QStringLiteral("no song is selected and the play mode picks none")
                           : QStringLiteral("the song list is empty"));
                return;
            }
            Answer(call);
            if (state_.Status() != Playback::Playing) {
                transport.TogglePlayPause();
            }
            break;
        case Command::Pause:
            Answer(call);
            Pause();
            break;
        case Command::Stop:
            Answer(call);
            transport.StopPlayback();
            break;
        case Command::Next:
        case Command::Previous:
            if (!state_.CanGoNext()) {
                Refuse(call, ERROR_NO_SELECTION, QStringLiteral("no song is selected"));
                return;
            }
            Answer(call);
            if (command == Command::Next) {
                transport.PlayNext();
            } else {
                transport.PlayPrevious();
            }
            break;
    }
    AnnounceLater();
}

void DesktopBus::Pause() {
    Transport& transport = window_.TransportHandlers();
    if (state_.StreamPlaying()) {
        transport.PausePlaying();
    } else if (state_.Status() == Playback::Playing) {
        // Between two songs, or before the play mode's first pick: there is
        // no sound to hold, and the next song is about to start. The window's
        // stop is what keeps it from starting and leaves the player silent
        // until Play, which a pause key is pressed for; the play button would
        // start the song that has just ended instead.
        transport.StopPlayback();
    }
}

bool DesktopBus::AnswerSeek(const QDBusMessage& call) {
    if (MediaState::ModalWindowOpen()) {
        Refuse(call, ERROR_BUSY, A_DIALOG_IS_OPEN);
        return false;
    }
    if (!state_.CanSeek()) {
        Refuse(call, ERROR_NOT_SEEKABLE, QStringLiteral("no song is playing or paused"));
        return false;
    }
    Answer(call);
    return true;
}

void DesktopBus::Seek(std::int64_t offset, const QDBusMessage& call) {
    if (!AnswerSeek(call)) {
        return;
    }
    MoveTo(std::max<std::int64_t>(0, SaturatingAdd(state_.Position(), offset)), true);
}

void DesktopBus::SetPosition(const QString& track, std::int64_t position,
                             const QDBusMessage& call) {
    if (!AnswerSeek(call)) {
        return;
    }
    // A desktop may still hold the id of a song that has since changed; a
    // place before the start is no place.
    if (track == state_.TrackId() && position >= 0) {
        MoveTo(position, false);
    }
}

void DesktopBus::MoveTo(std::int64_t microseconds, bool pastEndIsNext) {
    // The end itself is no place to play from: the song is over there.
    if (microseconds >= state_.LengthMicroseconds()) {
        if (pastEndIsNext) {
            window_.TransportHandlers().PlayNext();
            AnnounceLater();
        }
        return;
    }
    window_.TransportHandlers().SeekToBytes(
        MicrosecondsToBytes(microseconds, state_.BytesPerSecond()));
}

void DesktopBus::RaiseWindow() {
    RestoreMainWindow(window_);
    // The window a modal one blocks is of no use alone: its dialog comes too.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->show();
        modal->raise();
        modal->activateWindow();
    }
}

void DesktopBus::SetVolume(double volume) {
    if (std::isnan(volume)) {
        return;
    }
    SetVolumeFromOutside(*window_.Controls().滑块条2, window_.Collaborators().mixer,
                         window_.Volume(),
                         VolumeToSlider(volume, VOLUME_SLIDER_MIN, VOLUME_SLIDER_MAX));
}

QVariantMap DesktopBus::RootProperties() const {
    return {{QStringLiteral("CanQuit"), true},
            {QStringLiteral("CanRaise"), true},
            {QStringLiteral("HasTrackList"), false},
            {QStringLiteral("Identity"), QStringLiteral("Tunvell")},
            {QStringLiteral("DesktopEntry"), QStringLiteral("tunvell")},
            {QStringLiteral("SupportedUriSchemes"), QStringList()},
            {QStringLiteral("SupportedMimeTypes"), QStringList()}};
}

QVariantMap DesktopBus::AnnouncedProperties() const {
    return {{QStringLiteral("PlaybackStatus"), state_.StatusName()},
            {QStringLiteral("Metadata"), state_.Metadata()},
            {QStringLiteral("Volume"), state_.Volume()},
            {QStringLiteral("CanGoNext"), state_.CanGoNext()},
            {QStringLiteral("CanGoPrevious"), state_.CanGoNext()},
            {QStringLiteral("CanPlay"), state_.CanPlay()},
            {QStringLiteral("CanPause"), state_.CanPause()},
            {QStringLiteral("CanSeek"), state_.CanSeek()}};
}

QVariantMap DesktopBus::PlayerProperties() const {
    QVariantMap properties = AnnouncedProperties();
    properties.insert(QStringLiteral("Position"), qlonglong{state_.Position()});
    properties.insert(QStringLiteral("Rate"), 1.0);
    properties.insert(QStringLiteral("MinimumRate"), 1.0);
    properties.insert(QStringLiteral("MaximumRate"), 1.0);
    properties.insert(QStringLiteral("CanControl"), true);
    return properties;
}

void DesktopBus::AnnounceLater() {
    // One announcement after the handler that made the changes has finished,
    // so that it tells where the player then stands.
    if (attached_ && !announceQueued_) {
        announceQueued_ = true;
        QMetaObject::invokeMethod(this, &DesktopBus::Announce, Qt::QueuedConnection);
    }
}

void DesktopBus::Announce() {
    announceQueued_ = false;
    if (!attached_) {
        return;
    }
    const QVariantMap now = AnnouncedProperties();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (announced_.value(it.key()) != it.value()) {
            changed.insert(it.key(), it.value());
        }
    }
    announced_ = now;
    if (changed.isEmpty()) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(MEDIA_PLAYER_PATH, PROPERTIES_INTERFACE,
                                                     QStringLiteral("PropertiesChanged"));
    signal << MEDIA_PLAYER_INTERFACE << changed << QStringList();
    connection_.send(signal);
}

void DesktopBus::AnnounceSeek(std::int64_t bytes) {
    if (!attached_) {
        return;
    }
    QDBusMessage signal =
        QDBusMessage::createSignal(MEDIA_PLAYER_PATH, MEDIA_PLAYER_INTERFACE, QStringLiteral("Seeked"));
    signal << qlonglong{BytesToMicroseconds(bytes, state_.BytesPerSecond())};
    connection_.send(signal);
}

std::unique_ptr<DesktopBus> OfferOnSessionBus(MainWindow& window, AudioWatch& audio) {
    auto bus = std::make_unique<DesktopBus>(window, audio, QDBusConnection::sessionBus());
    bus->Attach();
    return bus;
}

}  // namespace tunvell
