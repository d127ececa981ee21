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

bool AudioWatch::Changed(bool result) {
    Q_EMIT changed();
    return result;
}

StreamHandle AudioWatch::StreamCreateFile(const std::filesystem::path& path) {
    const StreamHandle handle = output_.StreamCreateFile(path);
    openedPath_ = path;
    ++songsOpened_;
    Q_EMIT changed();
    return handle;
}

bool AudioWatch::StreamFree(StreamHandle handle) {
    return Changed(output_.StreamFree(handle));
}

bool AudioWatch::ChannelPlay(StreamHandle handle, bool restart) {
    return Changed(output_.ChannelPlay(handle, restart));
}

bool AudioWatch::ChannelPause(StreamHandle handle) {
    return Changed(output_.ChannelPause(handle));
}

bool AudioWatch::ChannelStop(StreamHandle handle) {
    return Changed(output_.ChannelStop(handle));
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
