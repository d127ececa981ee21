#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QString>
#include <QVariantMap>

#include "core/player_state.h"
#include "library/song_path.h"

namespace tunvell {

class AudioOutput;
class MainWindow;

// The track id when there is no song to name.
inline const QString NO_TRACK_PATH = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

enum class Playback { Playing, Paused, Stopped };

// How long the sound of a file lasts, in microseconds, learnt without playing
// it; -1 when it cannot be told.
using LengthProbe = std::function<std::int64_t(const SongPath& path)>;

// The player as the desktop sees it. It is read from the player's own state:
// the current stream's activity and place, the song list with its selection
// (the transport's input), the play mode, whether the progress timer runs, the
// player's volume, and what the transport told of each song it started. It
// never reads what the window displays, and a question changes nothing the
// player does.
class MediaState {
public:
    MediaState(MainWindow& window, AudioOutput& audio, LengthProbe probe);

    // The transport's news of a song started (its listener).
    void SongStarted(const QString& itemText, const SongPath& path);
    // The song list changed: what was learnt of the song Play would start
    // may no longer hold.
    void SongListChanged();

    // Playing while the stream plays, and between two songs while the
    // automatic advance is about to start the next one; Paused while the
    // stream is paused; otherwise Stopped (also when a song has ended and the
    // play mode starts no other).
    Playback Status() const;
    QString StatusName() const;
    // Nothing to name: only the NoTrack id. Playing or paused: the song
    // started last. Stopped: the song Play would start, the selected one.
    QVariantMap Metadata() const;
    QString TrackId() const;
    // Microseconds of the song's own sound; 0 while stopped.
    std::int64_t Position() const;
    // Of the current stream; -1 when it has none.
    std::int64_t LengthMicroseconds() const;
    std::int64_t BytesPerSecond() const;

    // A modal window or a message box is open: commands would run inside its
    // wait, so none runs.
    static bool ModalWindowOpen();

    // True exactly when the command would act now.
    bool CanPlay() const;   // Play, and PlayPause when nothing plays or pauses
    bool CanPause() const;  // PlayPause and Pause
    bool CanGoNext() const;  // Next and Previous
    bool CanSeek() const;
    bool HasSongs() const;
    bool HasSelection() const;
    // The stream plays or pauses (the activity, not the Playing of waiting
    // between two songs).
    bool StreamPlaying() const;
    bool StreamPaused() const;

    double Volume() const;

private:
    struct StartedSong {
        QString itemText;
        SongPath path;
        StreamHandle stream = 0;
        int number = 0;  // songs started in this run, from 1; 0 before the first
    };

    // The song Play would start while stopped, with what was learnt of it.
    struct NextSong {
        QString itemText;
        SongPath path;  // empty when it cannot be told
        std::int64_t lengthMicroseconds = -1;
    };

    int Activity() const;
    bool AdvancePending() const;
    QVariantMap SongMetadata(const StartedSong& song) const;
    // Of the item, learnt once and kept until the list changes or a song starts.
    NextSong Learn(const QString& itemText, int index) const;

    MainWindow& window_;
    AudioOutput& audio_;
    LengthProbe probe_;
    StartedSong started_;
    mutable std::optional<NextSong> next_;
};

}  // namespace tunvell
