#include "playback/engine/frame_ring.h"

#include <algorithm>

namespace tunvell::engine {

FrameRing::FrameRing(int channels, std::int64_t capacityFrames)
    : channels_(channels),
      capacity_(capacityFrames),
      samples_(static_cast<size_t>(capacityFrames * channels)) {}

std::int64_t FrameRing::Write(std::span<const float> samples) {
    const std::int64_t written = written_.load(std::memory_order_relaxed);
    const std::int64_t room = capacity_ - (written - read_.load(std::memory_order_acquire));
    const std::int64_t frames =
        std::min(static_cast<std::int64_t>(samples.size()) / channels_, room);
    const std::int64_t tail = written % capacity_;
    const std::int64_t firstFrames = std::min(frames, capacity_ - tail);
    const auto source = samples.begin();
    std::copy(source, source + firstFrames * channels_, samples_.begin() + tail * channels_);
    std::copy(source + firstFrames * channels_, source + frames * channels_, samples_.begin());
    written_.store(written + frames, std::memory_order_release);
    return frames;
}

FrameRing::Regions FrameRing::Peek(std::int64_t maxFrames) const {
    const std::int64_t read = read_.load(std::memory_order_relaxed);
    const std::int64_t size = written_.load(std::memory_order_acquire) - read;
    const std::int64_t frames = std::clamp<std::int64_t>(maxFrames, 0, size);
    const std::int64_t head = read % capacity_;
    const std::int64_t firstFrames = std::min(frames, capacity_ - head);
    const std::span<const float> all(samples_);
    Regions regions;
    regions.first = all.subspan(static_cast<size_t>(head * channels_),
                                static_cast<size_t>(firstFrames * channels_));
    regions.second = all.first(static_cast<size_t>((frames - firstFrames) * channels_));
    return regions;
}

void FrameRing::Drop(std::int64_t frames) {
    const std::int64_t read = read_.load(std::memory_order_relaxed);
    const std::int64_t size = written_.load(std::memory_order_acquire) - read;
    read_.store(read + std::clamp<std::int64_t>(frames, 0, size), std::memory_order_release);
}

void FrameRing::DropTo(std::int64_t index) {
    const std::int64_t read = read_.load(std::memory_order_relaxed);
    const std::int64_t written = written_.load(std::memory_order_acquire);
    read_.store(std::clamp(index, read, written), std::memory_order_release);
}

}  // namespace tunvell::engine
