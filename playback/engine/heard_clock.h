#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tunvell::engine {

// Where the listener is among the frames an output device has taken since a
// start. The device plays at its rate however it asks for audio, so the
// place moves on with the clock between its requests, even when they come
// seconds apart in large blocks, and it stops at the last frame taken: it
// never runs ahead of what the device has. When the device falls behind (a
// busy machine, a suspended output) the clock starts again from where the
// device stood at its next request.
//
// Threads: the audio thread starts the clock and reports each request; any
// thread may ask where the listener is. Times are steady-clock nanoseconds.
class HeardClock {
public:
    explicit HeardClock(int rate) : rate_(rate) {}

    // The place is `from` frames at `nowNs`.
    void Start(std::int64_t from, std::int64_t nowNs);
    // A request at `nowNs`, when the device had taken `taken` frames before
    // it; returns the place heard then.
    std::int64_t Request(std::int64_t taken, std::int64_t nowNs);
    // The place heard at `nowNs` when the device has taken `taken` frames.
    std::int64_t At(std::int64_t taken, std::int64_t nowNs) const;

private:
    const int rate_;
    // When frame 0 would have been heard had the device never fallen behind.
    std::atomic<std::int64_t> zeroNs_{0};
};

// The whole frames a device at `rate` plays in `elapsed`; 0 for no time or
// a clock step backwards.
std::int64_t FramesIn(std::chrono::nanoseconds elapsed, int rate);
// The shortest time in which a device at `rate` plays `frames`.
std::chrono::nanoseconds TimeOf(std::int64_t frames, int rate);

}  // namespace tunvell::engine
