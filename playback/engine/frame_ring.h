#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace tunvell::engine {

// A fixed-capacity FIFO of interleaved float frames between one producer
// thread and one consumer thread, without locks: the producer alone moves the
// write index and the consumer alone moves the read index. Frames are counted
// from the ring's creation, so an index names one frame for good. Never
// allocates after construction: the room for the largest capacity it may grow
// to is reserved then, and only the part in use is ever written, so memory the
// ring never grows into is never touched.
class FrameRing {
public:
    FrameRing(int channels, std::int64_t capacityFrames, std::int64_t largestCapacityFrames);

    // Producer: the capacity in use.
    std::int64_t Capacity() const { return capacity_.load(std::memory_order_relaxed); }
    std::int64_t LargestCapacity() const { return largestCapacity_; }
    // Producer: takes a larger capacity, up to the largest. Frames map to
    // places by the capacity, so it changes only while the ring is empty, when
    // the consumer holds no frame; false otherwise.
    bool Grow(std::int64_t capacityFrames);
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
    std::int64_t largestCapacity_;
    // Written by the producer only while the ring is empty, before the frames
    // that follow: the consumer, having seen those frames through written_,
    // sees the capacity they were placed by.
    std::atomic<std::int64_t> capacity_;
    // Not initialised: every frame is written before it is read.
    std::unique_ptr<float[]> samples_;
    std::atomic<std::int64_t> written_{0};  // written by the producer only
    std::atomic<std::int64_t> read_{0};     // written by the consumer only
};

}  // namespace tunvell::engine
