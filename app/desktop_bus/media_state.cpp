#include "app/desktop_bus/media_state.h"

#include <utility>

#include <QApplication>
#include <QDBusObjectPath>
#include <QListWidget>

#include "app/desktop_bus/media_values.h"
#include "app/main_window.h"
#include "app/main_window_controls.h"
#include "library/item_text.h"
#include "library/playlist.h"
#include "library/song_database.h"
#include "playback/audio_output.h"
#include "playback/song_list_selection.h"
#include "playback/transport_texts.h"
#include "volume/volume_control.h"

namespace tunvell {

namespace {

// Outside /org/mpris, which is kept for the paths the protocol itself names.
const QString TRACK_PATH_PREFIX = QStringLiteral("/org/tunvell/Track/");

// The fields of the song that has or will have the number `number` of this
// run; a field not known is left out.
QVariantMap SongFields(int number, const QString& itemText, const SongPath& path,
                       std::int64_t lengthMicroseconds) {
    QVariantMap metadata;
    metadata.insert(
        QStringLiteral("mpris:trackid"),
        QVariant::fromValue(QDBusObjectPath(TRACK_PATH_PREFIX + QString::number(number))));
    metadata.insert(QStringLiteral("xesam:title"), SongTitle(itemText));
    if (!path.empty()) {
        metadata.insert(QStringLiteral("xesam:url"), FileUri(path));
    }
    if (lengthMicroseconds >= 0) {
        metadata.insert(QStringLiteral("mpris:length"),
                        QVariant::fromValue(qlonglong{lengthMicroseconds}));
    }
    return metadata;
}

}  // namespace

MediaState::MediaState(MainWindow& window, AudioOutput& audio, LengthProbe probe)
    : window_(window), audio_(audio), probe_(std::move(probe)) {}

void MediaState::SongStarted(const QString& itemText, const SongPath& path) {
    started_.itemText = itemText;
    started_.path = path;
    started_.stream = window_.Collaborators().state.currentStream;
    ++started_.number;
    next_.reset();
}

void MediaState::SongListChanged() {
    next_.reset();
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

QVariantMap MediaState::SongMetadata(const StartedSong& song) const {
    return SongFields(song.number, song.itemText, song.path,
                      StreamLengthMicroseconds(audio_, song.stream));
}

MediaState::NextSong MediaState::Learn(const QString& itemText, int index) const {
    if (next_ && next_->itemText == itemText) {
        return *next_;
    }
    NextSong next{itemText, {}, -1};
    if (IsTemporaryItem(itemText)) {
        next.path = TemporarySongPath(*window_.Controls().列表框歌曲, index);
    } else {
        // Without waiting for another program's lock: a question is answered
        // at once, and a store in use is asked again at the next question.
        const SongLookup lookup = LookupSongPath(SONG_DATABASE_NAME, itemText, 0);
        if (lookup.outcome == LookupOutcome::StoreUnreadable) {
            return next;
        }
        next.path = lookup.path;
    }
    if (!next.path.empty() && probe_) {
        next.lengthMicroseconds = probe_(next.path);
    }
    next_ = next;
    return next;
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
    // Named with the id it gets when Play starts it.
    const NextSong next = Learn(itemText, selected);
    return SongFields(started_.number + 1, itemText, next.path, next.lengthMicroseconds);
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
    return StreamLengthMicroseconds(audio_, window_.Collaborators().state.currentStream);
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
    // Also when the list has been emptied under a song that plays on.
    return CanPlay() || (!ModalWindowOpen() && Status() == Playback::Playing);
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
