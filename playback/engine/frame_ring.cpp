#include "playback/engine/frame_ring.h"

#include <algorithm>

namespace tunvell::engine {

FrameRing::FrameRing(int channels, std::int64_t capacityFrames,
                     std::int64_t largestCapacityFrames)
    : channels_(channels),
      largestCapacity_(std::max(capacityFrames, largestCapacityFrames)),
      capacity_(capacityFrames),
      samples_(std::make_unique_for_overwrite<float[]>(
          static_cast<size_t>(largestCapacity_ * channels))) {}

bool FrameRing::Grow(std::int64_t capacityFrames) {
    if (capacityFrames > largestCapacity_ || capacityFrames < Capacity() ||
        read_.load(std::memory_order_acquire) != written_.load(std::memory_order_relaxed)) {
        return false;
    }
    capacity_.store(capacityFrames, std::memory_order_relaxed);
    return true;
}

std::int64_t FrameRing::Write(std::span<const float> samples) {
    const std::int64_t capacity = Capacity();
    const std::int64_t written = written_.load(std::memory_order_relaxed);
    const std::int64_t room = capacity - (written - read_.load(std::memory_order_acquire));
    const std::int64_t frames =
        std::min(static_cast<std::int64_t>(samples.size()) / channels_, room);
    const std::int64_t tail = written % capacity;
    const std::int64_t firstFrames = std::min(frames, capacity - tail);
    const auto source = samples.begin();
    float* const storage = samples_.get();
    std::copy(source, source + firstFrames * channels_, storage + tail * channels_);
    std::copy(source + firstFrames * channels_, source + frames * channels_, storage);
    written_.store(written + frames, std::memory_order_release);
    return frames;
}

FrameRing::Regions FrameRing::Peek(std::int64_t maxFrames) const {
    const std::int64_t read = read_.load(std::memory_order_relaxed);
    const std::int64_t size = written_.load(std::memory_order_acquire) - read;
    const std::int64_t frames = std::clamp<std::int64_t>(maxFrames, 0, size);
    // Read after written_: the capacity these frames were placed by.
    const std::int64_t capacity = capacity_.load(std::memory_order_relaxed);
    const std::int64_t head = read % capacity;
    const std::int64_t firstFrames = std::min(frames, capacity - head);
    const std::span<const float> all(samples_.get(), static_cast<size_t>(capacity * channels_));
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
