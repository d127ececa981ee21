#include "app/desktop_bus/audio_watch.h"

namespace tunvell {

AudioWatch::AudioWatch(AudioOutput& output) : output_(output) {}

bool AudioWatch::Init() {
    return output_.Init();
}

void AudioWatch::Free() {
    output_.Free();
    Q_EMIT changed();
}

StreamHandle AudioWatch::StreamCreateFile(const std::filesystem::path& path) {
    const StreamHandle handle = output_.StreamCreateFile(path);
    openedPath_ = path;
    ++songsOpened_;
    Q_EMIT changed();
    return handle;
}

bool AudioWatch::StreamFree(StreamHandle handle) {
    const bool freed = output_.StreamFree(handle);
    Q_EMIT changed();
    return freed;
}

bool AudioWatch::ChannelPlay(StreamHandle handle, bool restart) {
    const bool played = output_.ChannelPlay(handle, restart);
    Q_EMIT changed();
    return played;
}

bool AudioWatch::ChannelPause(StreamHandle handle) {
    const bool paused = output_.ChannelPause(handle);
    Q_EMIT changed();
    return paused;
}

bool AudioWatch::ChannelStop(StreamHandle handle) {
    const bool stopped = output_.ChannelStop(handle);
    Q_EMIT changed();
    return stopped;
}

int AudioWatch::ChannelIsActive(StreamHandle handle) {
    // The progress tick asks this every second while a song plays: that
    // question is what notices a song that ended by itself, at no extra cost.
    const int activity = output_.ChannelIsActive(handle);
    if (handle != askedHandle_ || activity != askedActivity_) {
        askedHandle_ = handle;
        askedActivity_ = activity;
        Q_EMIT changed();
    }
    return activity;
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
    const bool moved = output_.ChannelSetPosition(handle, bytes);
    if (moved) {
        Q_EMIT positionSet(bytes);
    }
    return moved;
}

int AudioWatch::ChannelGetData(StreamHandle handle,
                               std::span<float, FFT_MAGNITUDE_COUNT> magnitudes) {
    return output_.ChannelGetData(handle, magnitudes);
}

}  // namespace tunvell
