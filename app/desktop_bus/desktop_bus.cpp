#include "app/desktop_bus/desktop_bus.h"

#include <algorithm>
#include <cmath>

#include <QDBusError>
#include <QDBusMessage>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

#include "app/desktop_bus/audio_watch.h"
#include "app/desktop_bus/media_values.h"
#include "app/desktop_bus/mpris_adaptors.h"
#include "app/main_window.h"
#include "app/main_window_controls.h"
#include "app/shell.h"
#include "app/tray_menu.h"
#include "core/player_state.h"
#include "playback/transport_texts.h"
#include "volume/volume_control.h"

namespace tunvell {

namespace {

const QString PROPERTIES_INTERFACE = QStringLiteral("org.freedesktop.DBus.Properties");
// Outside /org/mpris, which is kept for the paths the protocol itself names.
const QString TRACK_PATH_PREFIX = QStringLiteral("/org/tunvell/Track/");

}  // namespace

DesktopBus::DesktopBus(MainWindow& window, AudioWatch& audio, QDBusConnection connection)
    : window_(window), audio_(audio), connection_(std::move(connection)) {
    new MediaPlayerAdaptor(*this);
    player_ = new PlayerAdaptor(*this);
}

DesktopBus::~DesktopBus() {
    Detach();
}

bool DesktopBus::Attach() {
    if (attached_ || !connection_.isConnected()) {
        return attached_;
    }
    if (!connection_.registerObject(MEDIA_PLAYER_PATH, this)) {
        return false;
    }
    if (!connection_.registerService(MEDIA_PLAYER_SERVICE)) {
        connection_.unregisterObject(MEDIA_PLAYER_PATH);
        return false;
    }
    attached_ = true;
    announced_ = PlayerProperties();

    connect(&audio_, &AudioWatch::changed, this, &DesktopBus::AnnounceLater);
    connect(&audio_, &AudioWatch::positionSet, this, &DesktopBus::AnnounceSeek);
    Ui::MainWindow& controls = window_.Controls();
    connect(controls.滑块条2, &QSlider::valueChanged, this, &DesktopBus::AnnounceLater);
    const QAbstractItemModel* songs = controls.列表框歌曲->model();
    connect(songs, &QAbstractItemModel::rowsInserted, this, &DesktopBus::AnnounceLater);
    connect(songs, &QAbstractItemModel::rowsRemoved, this, &DesktopBus::AnnounceLater);
    connect(songs, &QAbstractItemModel::modelReset, this, &DesktopBus::AnnounceLater);
    // A new instance may take the name as soon as this one's window is gone.
    connect(&window_, &MainWindow::windowDestroyed, this, &DesktopBus::Detach);
    return true;
}

void DesktopBus::Detach() {
    if (!attached_) {
        return;
    }
    attached_ = false;
    disconnect(&audio_, nullptr, this, nullptr);
    connection_.unregisterService(MEDIA_PLAYER_SERVICE);
    connection_.unregisterObject(MEDIA_PLAYER_PATH);
}

QString DesktopBus::PlaybackStatus() const {
    switch (audio_.ChannelIsActive(window_.Collaborators().state.currentStream)) {
        case ACTIVE_PLAYING:
            return QStringLiteral("Playing");
        case ACTIVE_PAUSED:
            return QStringLiteral("Paused");
        default:
            return QStringLiteral("Stopped");
    }
}

QString DesktopBus::TrackId() const {
    // A new id for every song started, even the same file again.
    const int song = audio_.SongsOpened();
    return song == 0 ? NO_TRACK_PATH : TRACK_PATH_PREFIX + QString::number(song);
}

QVariantMap DesktopBus::Metadata() const {
    QVariantMap metadata;
    metadata.insert(QStringLiteral("mpris:trackid"),
                    QVariant::fromValue(QDBusObjectPath(TrackId())));
    metadata.insert(QStringLiteral("xesam:title"), window_.Controls().透明标签当前播放->text());
    if (audio_.SongsOpened() > 0) {
        metadata.insert(QStringLiteral("xesam:url"), FileUri(audio_.OpenedPath()));
        const std::int64_t length =
            audio_.ChannelGetLength(window_.Collaborators().state.currentStream);
        if (length >= 0) {
            metadata.insert(
                QStringLiteral("mpris:length"),
                QVariant::fromValue(qlonglong{BytesToMicroseconds(length, BytesPerSecond())}));
        }
    }
    return metadata;
}

double DesktopBus::Volume() const {
    const QSlider& slider = *window_.Controls().滑块条2;
    return SliderToVolume(slider.value(), slider.minimum(), slider.maximum());
}

std::int64_t DesktopBus::BytesPerSecond() const {
    return audio_.ChannelBytesPerSecond(window_.Collaborators().state.currentStream);
}

qlonglong DesktopBus::Position() const {
    const std::int64_t bytes =
        audio_.ChannelGetPosition(window_.Collaborators().state.currentStream);
    return bytes < 0 ? 0 : BytesToMicroseconds(bytes, BytesPerSecond());
}

bool DesktopBus::HasSongs() const {
    return window_.Controls().列表框歌曲->count() > 0;
}

void DesktopBus::InTurn(std::function<void(MainWindow&)> command) {
    commands_.Run([this, command = std::move(command)] {
        // A command that waited may find the player already ended.
        if (!window_.IsDestroyed()) {
            command(window_);
        }
    });
}

void DesktopBus::Raise() {
    InTurn([](MainWindow& window) { RestoreMainWindow(window); });
}

void DesktopBus::Quit() {
    InTurn([](MainWindow& window) { ExitPlayer(window); });
}

void DesktopBus::PlayPause() {
    InTurn([](MainWindow& window) { window.TransportHandlers().TogglePlayPause(); });
}

void DesktopBus::Play() {
    InTurn([](MainWindow& window) {
        if (window.Controls().按钮播放暂停->text() == PLAY_CAPTION) {
            window.TransportHandlers().TogglePlayPause();
        }
    });
}

void DesktopBus::Pause() {
    InTurn([this](MainWindow& window) {
        if (audio_.ChannelIsActive(window.Collaborators().state.currentStream) == ACTIVE_PLAYING) {
            window.TransportHandlers().TogglePlayPause();
        }
    });
}

void DesktopBus::Stop() {
    InTurn([](MainWindow& window) { window.TransportHandlers().StopPlayback(); });
}

void DesktopBus::Next() {
    InTurn([](MainWindow& window) { window.TransportHandlers().PlayNext(); });
}

void DesktopBus::Previous() {
    InTurn([](MainWindow& window) { window.TransportHandlers().PlayPrevious(); });
}

void DesktopBus::Seek(qlonglong offset) {
    InTurn([this, offset](MainWindow&) { SeekTo(Position() + offset); });
}

void DesktopBus::SetPosition(const QDBusObjectPath& track, qlonglong position) {
    InTurn([this, track = track.path(), position](MainWindow&) {
        // The desktop may still hold the id of a song that has since changed.
        if (track == TrackId()) {
            SeekTo(position);
        }
    });
}

void DesktopBus::SeekTo(std::int64_t microseconds) {
    // As the user's move of the slider: to the nearest step, which the slider
    // keeps within its range, and then the slider's own handler.
    window_.Controls().滑块条1->setValue(
        BytesToSliderSteps(MicrosecondsToBytes(microseconds, BytesPerSecond())));
    window_.TransportHandlers().SeekToSliderPosition();
}

void DesktopBus::SetVolume(double volume) {
    if (std::isnan(volume)) {
        return;
    }
    InTurn([volume](MainWindow& window) {
        QSlider& slider = *window.Controls().滑块条2;
        slider.setValue(VolumeToSlider(volume, slider.minimum(), slider.maximum()));
        SetVolumeFromSlider(slider, window.Collaborators().mixer);
    });
}

void DesktopBus::Refuse(const QDBusMessage& call, const QString& reason) {
    call.setDelayedReply(true);
    connection_.send(call.createErrorReply(QDBusError::NotSupported, reason));
}

QVariantMap DesktopBus::PlayerProperties() const {
    // Position is never announced: the desktop reads it when it needs it.
    const bool hasSongs = HasSongs();
    return {{QStringLiteral("PlaybackStatus"), PlaybackStatus()},
            {QStringLiteral("Metadata"), Metadata()},
            {QStringLiteral("Volume"), Volume()},
            {QStringLiteral("CanGoNext"), hasSongs},
            {QStringLiteral("CanGoPrevious"), hasSongs},
            {QStringLiteral("CanPlay"), hasSongs},
            {QStringLiteral("CanPause"), hasSongs},
            {QStringLiteral("CanSeek"), hasSongs}};
}

void DesktopBus::AnnounceLater() {
    // One announcement after the handler that made the changes has finished,
    // so that it tells what the window then shows.
    if (attached_ && !announceQueued_) {
        announceQueued_ = true;
        QMetaObject::invokeMethod(this, &DesktopBus::Announce, Qt::QueuedConnection);
    }
}

void DesktopBus::Announce() {
    const QVariantMap now = PlayerProperties();
    announceQueued_ = false;
    if (!attached_) {
        return;
    }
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
    // A place past the end is the end.
    const std::int64_t length =
        audio_.ChannelGetLength(window_.Collaborators().state.currentStream);
    Q_EMIT player_->Seeked(
        BytesToMicroseconds(length >= 0 ? std::min(bytes, length) : bytes, BytesPerSecond()));
}

std::unique_ptr<DesktopBus> OfferOnSessionBus(MainWindow& window, AudioWatch& audio) {
    auto bus = std::make_unique<DesktopBus>(window, audio, QDBusConnection::sessionBus());
    bus->Attach();
    return bus;
}

}  // namespace tunvell
