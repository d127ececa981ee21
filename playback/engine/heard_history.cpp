#include "playback/engine/heard_history.h"

#include <algorithm>
#include <bit>

namespace tunvell::engine {

HeardHistory::HeardHistory(std::int64_t frames)
    : samples_(std::bit_ceil(static_cast<std::uint64_t>(std::max<std::int64_t>(frames, 1))), 0.0f),
      mask_(samples_.size() - 1) {}

void HeardHistory::Grow(std::int64_t frames) {
    const auto size = std::bit_ceil(static_cast<std::uint64_t>(std::max<std::int64_t>(frames, 1)));
    if (size <= samples_.size()) {
        return;
    }
    std::vector<float> grown(size, 0.0f);
    const std::int64_t oldestKept =
        std::max(first_, next_ - static_cast<std::int64_t>(samples_.size()));
    for (std::int64_t frame = oldestKept; frame < next_; ++frame) {
        grown[static_cast<size_t>(static_cast<std::uint64_t>(frame) & (size - 1))] =
            samples_[static_cast<size_t>(static_cast<std::uint64_t>(frame) & mask_)];
    }
    samples_ = std::move(grown);
    mask_ = size - 1;
    first_ = oldestKept;
}

void HeardHistory::CopyEndingAt(std::int64_t end, std::span<float> out) const {
    const auto wanted = static_cast<std::int64_t>(out.size());
    const std::int64_t oldestKept =
        std::max(first_, next_ - static_cast<std::int64_t>(samples_.size()));
    for (std::int64_t i = 0; i < wanted; ++i) {
        const std::int64_t frame = end - wanted + i;
        out[static_cast<size_t>(i)] =
            frame < oldestKept || frame >= next_
                ? 0.0f
                : samples_[static_cast<size_t>(static_cast<std::uint64_t>(frame) & mask_)];
    }
}

}  // namespace tunvell::engine
