#include "app/desktop_bus/media_state.h"

#include <QApplication>
#include <QDBusObjectPath>
#include <QListWidget>

#include "app/desktop_bus/media_values.h"
#include "app/main_window.h"
#include "app/main_window_controls.h"
#include "library/item_text.h"
#include "library/playlist.h"
#include "playback/audio_output.h"
#include "playback/song_list_selection.h"
#include "playback/transport_texts.h"
#include "volume/volume_control.h"

namespace tunvell {

namespace {

// Outside /org/mpris, which is kept for the paths the protocol itself names.
const QString TRACK_PATH_PREFIX = QStringLiteral("/org/tunvell/Track/");

}  // namespace

MediaState::MediaState(MainWindow& window, AudioOutput& audio) : window_(window), audio_(audio) {}

void MediaState::SongStarted(const QString& itemText, const SongPath& path) {
    started_.itemText = itemText;
    started_.path = path;
    started_.stream = window_.Collaborators().state.currentStream;
    ++started_.number;
}

int MediaState::Activity() const {
    return audio_.ChannelIsActive(window_.Collaborators().state.currentStream);
}

bool MediaState::StreamPlaying() const {
    return Activity() == ACTIVE_PLAYING;
}

bool MediaState::StreamPaused() const {
    return Activity() == ACTIVE_PAUSED;
}

bool MediaState::AdvancePending() const {
    // The progress timer runs while a song is meant to play; when nothing
    // plays, its next tick starts a song in the two advancing play modes.
    const QString& mode = window_.Collaborators().state.playMode;
    return window_.时钟1.Period() > 0 && HasSongs() && (mode == RANDOM_MODE || mode == LOOP_MODE);
}

Playback MediaState::Status() const {
    switch (Activity()) {
        case ACTIVE_PLAYING:
            return Playback::Playing;
        case ACTIVE_PAUSED:
            return Playback::Paused;
        default:
            return AdvancePending() ? Playback::Playing : Playback::Stopped;
    }
}

QString MediaState::StatusName() const {
    switch (Status()) {
        case Playback::Playing:
            return QStringLiteral("Playing");
        case Playback::Paused:
            return QStringLiteral("Paused");
        case Playback::Stopped:
            break;
    }
    return QStringLiteral("Stopped");
}

QString MediaState::TrackPath(int number) {
    return TRACK_PATH_PREFIX + QString::number(number);
}

QVariantMap MediaState::SongMetadata(const StartedSong& song) const {
    QVariantMap metadata;
    metadata.insert(QStringLiteral("mpris:trackid"),
                    QVariant::fromValue(QDBusObjectPath(TrackPath(song.number))));
    metadata.insert(QStringLiteral("xesam:title"), SongTitle(song.itemText));
    if (!song.path.empty()) {
        metadata.insert(QStringLiteral("xesam:url"), FileUri(song.path));
    }
    const std::int64_t length = audio_.ChannelGetLength(song.stream);
    if (length >= 0) {
        metadata.insert(
            QStringLiteral("mpris:length"),
            QVariant::fromValue(qlonglong{BytesToMicroseconds(
                length, audio_.ChannelBytesPerSecond(song.stream))}));
    }
    return metadata;
}

QVariantMap MediaState::Metadata() const {
    const QVariantMap nothing = {
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(NO_TRACK_PATH))}};
    if (Status() != Playback::Stopped) {
        return started_.number > 0 ? SongMetadata(started_) : nothing;
    }
    // Play starts the selected item from its beginning; nothing selected, it
    // leaves the choice to the play mode, which no one can name beforehand.
    const QListWidget& songs = *window_.Controls().列表框歌曲;
    const int selected = SelectedIndex(songs);
    if (selected < 0) {
        return nothing;
    }
    const QString itemText = ItemText(songs, selected);
    if (started_.number > 0 && itemText == started_.itemText) {
        return SongMetadata(started_);
    }
    // Not opened yet: no length. A database song's file is looked up only
    // when it starts, so that a question never waits for the store.
    QVariantMap metadata = {
        {QStringLiteral("mpris:trackid"),
         QVariant::fromValue(QDBusObjectPath(TrackPath(started_.number + 1)))},
        {QStringLiteral("xesam:title"), SongTitle(itemText)}};
    if (IsTemporaryItem(itemText)) {
        const SongPath path = TemporarySongPath(songs, selected);
        if (!path.empty()) {
            metadata.insert(QStringLiteral("xesam:url"), FileUri(path));
        }
    }
    return metadata;
}

QString MediaState::TrackId() const {
    return Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
}

std::int64_t MediaState::BytesPerSecond() const {
    return audio_.ChannelBytesPerSecond(window_.Collaborators().state.currentStream);
}

std::int64_t MediaState::Position() const {
    if (Status() == Playback::Stopped) {
        return 0;
    }
    const std::int64_t bytes =
        audio_.ChannelGetPosition(window_.Collaborators().state.currentStream);
    return bytes < 0 ? 0 : BytesToMicroseconds(bytes, BytesPerSecond());
}

std::int64_t MediaState::LengthMicroseconds() const {
    const std::int64_t bytes = audio_.ChannelGetLength(window_.Collaborators().state.currentStream);
    return bytes < 0 ? -1 : BytesToMicroseconds(bytes, BytesPerSecond());
}

bool MediaState::ModalWindowOpen() {
    return QApplication::activeModalWidget() != nullptr;
}

bool MediaState::HasSongs() const {
    return window_.Controls().列表框歌曲->count() > 0;
}

bool MediaState::HasSelection() const {
    return SelectedIndex(*window_.Controls().列表框歌曲) >= 0;
}

bool MediaState::CanPlay() const {
    if (ModalWindowOpen() || !HasSongs()) {
        return false;
    }
    // Stopped, play starts the selected song, or with none selected leaves
    // the pick to the next tick, which only the advancing modes make.
    const QString& mode = window_.Collaborators().state.playMode;
    return Activity() == ACTIVE_PLAYING || Activity() == ACTIVE_PAUSED || HasSelection() ||
           mode == RANDOM_MODE || mode == LOOP_MODE;
}

bool MediaState::CanPause() const {
    return CanPlay();
}

bool MediaState::CanGoNext() const {
    return !ModalWindowOpen() && HasSelection();
}

bool MediaState::CanSeek() const {
    const int activity = Activity();
    return !ModalWindowOpen() && (activity == ACTIVE_PLAYING || activity == ACTIVE_PAUSED) &&
           LengthMicroseconds() > 0;
}

double MediaState::Volume() const {
    return SliderToVolume(window_.Volume().Value(), VOLUME_SLIDER_MIN, VOLUME_SLIDER_MAX);
}

}  // namespace tunvell
