#include "app/desktop_bus/audio_watch.h"

#include <algorithm>
#include <limits>

#include "app/desktop_bus/media_values.h"
#include "library/song_path.h"

namespace tunvell {

AudioWatch::AudioWatch(AudioOutput& output) : output_(output) {
    endTimer_.setSingleShot(true);
    endTimer_.setTimerType(Qt::CoarseTimer);
    connect(&endTimer_, &QTimer::timeout, this, &AudioWatch::LookForEnd);
}

bool AudioWatch::Init() {
    return output_.Init();
}

void AudioWatch::Free() {
    output_.Free();
    WatchEnd(0);
    Q_EMIT changed();
}

bool AudioWatch::Changed(bool result) {
    Q_EMIT changed();
    return result;
}

StreamHandle AudioWatch::StreamCreateFile(const std::filesystem::path& path) {
    const StreamHandle handle = output_.StreamCreateFile(path);
    Q_EMIT changed();
    return handle;
}

bool AudioWatch::StreamFree(StreamHandle handle) {
    const bool freed = output_.StreamFree(handle);
    if (handle == playing_) {
        WatchEnd(0);
    }
    return Changed(freed);
}

bool AudioWatch::ChannelPlay(StreamHandle handle, bool restart) {
    const bool played = output_.ChannelPlay(handle, restart);
    WatchEnd(handle);
    return Changed(played);
}

bool AudioWatch::ChannelPause(StreamHandle handle) {
    const bool paused = output_.ChannelPause(handle);
    if (handle == playing_) {
        WatchEnd(handle);
    }
    return Changed(paused);
}

bool AudioWatch::ChannelStop(StreamHandle handle) {
    const bool stopped = output_.ChannelStop(handle);
    if (handle == playing_) {
        WatchEnd(handle);
    }
    return Changed(stopped);
}

int AudioWatch::ChannelIsActive(StreamHandle handle) {
    return output_.ChannelIsActive(handle);
}

std::int64_t AudioWatch::ChannelGetLength(StreamHandle handle) {
    return output_.ChannelGetLength(handle);
}

std::int64_t AudioWatch::ChannelGetPosition(StreamHandle handle) {
    return output_.ChannelGetPosition(handle);
}

std::int64_t AudioWatch::ChannelBytesPerSecond(StreamHandle handle) {
    return output_.ChannelBytesPerSecond(handle);
}

bool AudioWatch::ChannelSetPosition(StreamHandle handle, std::int64_t bytes) {
    if (!output_.ChannelSetPosition(handle, bytes)) {
        return false;
    }
    // The output may move to the start of the sample that holds the byte.
    const std::int64_t reached = output_.ChannelGetPosition(handle);
    if (handle == playing_) {
        WatchEnd(handle);
    }
    Q_EMIT positionSet(reached >= 0 ? reached : bytes);
    return true;
}

int AudioWatch::ChannelGetData(StreamHandle handle,
                               std::span<float, FFT_MAGNITUDE_COUNT> magnitudes) {
    return output_.ChannelGetData(handle, magnitudes);
}

std::int64_t AudioWatch::ProbeLength(const std::filesystem::path& path) {
    if (!IsOpenablePath(path)) {
        return -1;
    }
    const StreamHandle handle = output_.StreamCreateFile(path);
    const std::int64_t length = StreamLengthMicroseconds(output_, handle);
    output_.StreamFree(handle);
    return length;
}

void AudioWatch::WatchEnd(StreamHandle handle, std::chrono::milliseconds margin) {
    if (handle == 0 || output_.ChannelIsActive(handle) != ACTIVE_PLAYING) {
        playing_ = 0;
        endTimer_.stop();
        return;
    }
    playing_ = handle;
    margin_ = margin;
    const std::int64_t length = output_.ChannelGetLength(handle);
    const std::int64_t heard = output_.ChannelGetPosition(handle);
    const std::int64_t perSecond = output_.ChannelBytesPerSecond(handle);
    std::int64_t wait = margin.count();
    if (length > heard && heard >= 0 && perSecond > 0) {
        // Capped at what a timer takes: about 24 days.
        const double rest = static_cast<double>(length - heard) * 1000.0 /
                            static_cast<double>(perSecond);
        wait += static_cast<std::int64_t>(
            std::min(rest, static_cast<double>(std::numeric_limits<int>::max() / 2)));
    }
    endTimer_.start(std::chrono::milliseconds(wait));
}

void AudioWatch::LookForEnd() {
    const StreamHandle handle = playing_;
    if (output_.ChannelIsActive(handle) == ACTIVE_PLAYING) {
        // What is heard lags behind what was sent: wait for the rest again.
        WatchEnd(handle, std::min(margin_ * 2, LONGEST_MARGIN));
        return;
    }
    playing_ = 0;
    Q_EMIT changed();
}

}  // namespace tunvell
