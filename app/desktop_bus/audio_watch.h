#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

#include <QObject>
#include <QString>
#include <QTimer>

#include "playback/audio_output.h"

namespace tunvell {

// The audio output as the handlers use it, telling its listeners when a call
// changed what plays. Every call goes straight through to the real output, and
// a question never changes anything.
//
// A song that plays to its end stops by itself, with no call to tell of it:
// while a stream plays the watch waits for the time its rest lasts, then looks
// whether its end has been heard, so that the end is told when it comes, in
// every play mode, and nothing wakes up meanwhile.
class AudioWatch final : public QObject, public AudioOutput {
    Q_OBJECT
public:
    explicit AudioWatch(AudioOutput& output);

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

    // How long the file's sound lasts, in microseconds: the file is opened
    // on the output and closed again at once, and nobody is told, since
    // nothing played. -1 when it does not open (or no device is open).
    std::int64_t ProbeLength(const std::filesystem::path& path);

    // How long after the rest of a song should have been heard the watch
    // looks; each look that finds it still playing waits twice as long, up
    // to the longest (a device that is gone holds the heard place still).
    static constexpr std::chrono::milliseconds END_MARGIN{50};
    static constexpr std::chrono::milliseconds LONGEST_MARGIN{1600};

Q_SIGNALS:
    // A song was opened, or a stream started, paused, stopped, was freed or
    // ended by itself.
    void changed();
    // A stream's position was moved; `bytes` is the place it reached.
    void positionSet(std::int64_t bytes);

private:
    // Tells of a change once the call it passes on has returned `result`.
    bool Changed(bool result);
    // Waits for the end of `handle` when it plays, else for nothing.
    void WatchEnd(StreamHandle handle, std::chrono::milliseconds margin = END_MARGIN);
    void LookForEnd();

    AudioOutput& output_;
    QTimer endTimer_;
    StreamHandle playing_ = 0;  // the stream whose end is awaited
    std::chrono::milliseconds margin_ = END_MARGIN;
};

}  // namespace tunvell
