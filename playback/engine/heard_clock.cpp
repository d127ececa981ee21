#include "playback/engine/heard_clock.h"

#include <algorithm>

namespace tunvell::engine {

namespace {
constexpr std::int64_t NS_PER_SECOND = 1'000'000'000;
}  // namespace

// Whole seconds and the rest apart, so that no product can overflow.
std::int64_t FramesIn(std::chrono::nanoseconds elapsed, int rate) {
    const std::int64_t ns = elapsed.count();
    if (ns <= 0 || rate <= 0) {
        return 0;
    }
    return ns / NS_PER_SECOND * rate + ns % NS_PER_SECOND * rate / NS_PER_SECOND;
}

std::chrono::nanoseconds TimeOf(std::int64_t frames, int rate) {
    if (frames <= 0 || rate <= 0) {
        return std::chrono::nanoseconds{0};
    }
    // Rounded up, so that FramesIn(TimeOf(n)) is n again.
    return std::chrono::nanoseconds{frames / rate * NS_PER_SECOND +
                                    (frames % rate * NS_PER_SECOND + rate - 1) / rate};
}

void HeardClock::Start(std::int64_t from, std::int64_t nowNs) {
    zeroNs_.store(nowNs - TimeOf(from, rate_).count(), std::memory_order_relaxed);
}

std::int64_t HeardClock::Request(std::int64_t taken, std::int64_t nowNs) {
    const std::int64_t zero = zeroNs_.load(std::memory_order_relaxed);
    const std::int64_t byClock = FramesIn(std::chrono::nanoseconds(nowNs - zero), rate_);
    if (byClock <= taken) {
        return byClock;
    }
    // The device played nothing new for a while: it is only now at the end
    // of what it had.
    Start(taken, nowNs);
    return taken;
}

std::int64_t HeardClock::At(std::int64_t taken, std::int64_t nowNs) const {
    const std::int64_t zero = zeroNs_.load(std::memory_order_relaxed);
    return std::clamp<std::int64_t>(FramesIn(std::chrono::nanoseconds(nowNs - zero), rate_), 0,
                                    std::max<std::int64_t>(taken, 0));
}

}  // namespace tunvell::engine
