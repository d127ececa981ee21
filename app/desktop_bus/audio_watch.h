#pragma once

#include <cstdint>
#include <filesystem>

#include <QObject>
#include <QString>

#include "playback/audio_output.h"

namespace tunvell {

// The audio output as the handlers use it, telling its listeners when a call
// changed what plays. Every call goes straight through to the real output; the
// watch itself only remembers the song opened last and the activity it last
// reported, so that the desktop hears of changes without asking on a timer.
class AudioWatch final : public QObject, public AudioOutput {
    Q_OBJECT
public:
    explicit AudioWatch(AudioOutput& output);

    // The file of the last stream opened (also when it failed to open) and how
    // many songs have been opened in this run; 0 before the first.
    const std::filesystem::path& OpenedPath() const { return openedPath_; }
    int SongsOpened() const { return songsOpened_; }

    bool Init() override;
    void Free() override;
    using AudioOutput::StreamCreateFile;
    StreamHandle StreamCreateFile(const std::filesystem::path& path) override;
    bool StreamFree(StreamHandle handle) override;
    bool ChannelPlay(StreamHandle handle, bool restart) override;
    bool ChannelPause(StreamHandle handle) override;
    bool ChannelStop(StreamHandle handle) override;
    int ChannelIsActive(StreamHandle handle) override;
    std::int64_t ChannelGetLength(StreamHandle handle) override;
    std::int64_t ChannelGetPosition(StreamHandle handle) override;
    std::int64_t ChannelBytesPerSecond(StreamHandle handle) override;
    bool ChannelSetPosition(StreamHandle handle, std::int64_t bytes) override;
    int ChannelGetData(StreamHandle handle,
                       std::span<float, FFT_MAGNITUDE_COUNT> magnitudes) override;

Q_SIGNALS:
    // A song was opened, or a stream may have started, paused, stopped or
    // ended.
    void changed();
    // A stream's position was moved to `bytes`.
    void positionSet(std::int64_t bytes);

private:
    // Tells of a change once the call it passes on has returned `result`.
    bool Changed(bool result);

    AudioOutput& output_;
    std::filesystem::path openedPath_;
    int songsOpened_ = 0;
    // The last activity a caller was told, to notice a song that ended by itself.
    StreamHandle askedHandle_ = 0;
    int askedActivity_ = ACTIVE_STOPPED;
};

}  // namespace tunvell
