#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace tunvell::engine {

// A fixed-capacity FIFO of interleaved float frames between one producer
// thread and one consumer thread, without locks: the producer alone moves the
// write index and the consumer alone moves the read index. Frames are counted
// from the ring's creation, so an index names one frame for good. Never
// allocates after construction.
class FrameRing {
public:
    FrameRing(int channels, std::int64_t capacityFrames);

    std::int64_t Capacity() const { return capacity_; }
    // Either side; a snapshot that the other side may change at once.
    std::int64_t Size() const { return WriteIndex() - ReadIndex(); }
    std::int64_t WriteIndex() const { return written_.load(std::memory_order_acquire); }
    std::int64_t ReadIndex() const { return read_.load(std::memory_order_acquire); }

    // Producer: room for this many frames.
    std::int64_t FreeFrames() const { return capacity_ - Size(); }
    // Producer: appends as many whole frames of `samples` as fit; returns the
    // frames taken.
    std::int64_t Write(std::span<const float> samples);

    // Consumer: the oldest frames, up to maxFrames, as at most two contiguous
    // pieces.
    struct Regions {
        std::span<const float> first;
        std::span<const float> second;
    };
    Regions Peek(std::int64_t maxFrames) const;
    // Consumer: forgets the oldest frames (at most Size()).
    void Drop(std::int64_t frames);
    // Consumer: forgets every frame before `index`, a write index the
    // producer had reached.
    void DropTo(std::int64_t index);

private:
    int channels_;
    std::int64_t capacity_;
    std::vector<float> samples_;
    std::atomic<std::int64_t> written_{0};  // written by the producer only
    std::atomic<std::int64_t> read_{0};     // written by the consumer only
};

}  // namespace tunvell::engine
