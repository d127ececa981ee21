#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tunvell::engine {

// The stream's own recent samples, channels averaged, each kept under the
// number of its frame in the file, so that the analyser can look at the
// frames just before the heard position at the file's own rate. Not
// thread-safe; allocates only when it grows.
class HeardHistory {
public:
    // Keeps at least `frames` samples.
    explicit HeardHistory(std::int64_t frames);

    // Keeps at least `frames` samples from now on, and what it kept.
    void Grow(std::int64_t frames);

    // Forgets everything: the next sample pushed is frame `frame`.
    void Restart(std::int64_t frame) {
        first_ = frame;
        next_ = frame;
    }
    void Push(float sample) {
        samples_[static_cast<size_t>(static_cast<std::uint64_t>(next_) & mask_)] = sample;
        ++next_;
    }

    // Fills `out` with the frames that end just before frame `end`, oldest
    // first; frames not kept (before the restart, overwritten, not yet
    // pushed) read 0.
    void CopyEndingAt(std::int64_t end, std::span<float> out) const;

private:
    std::vector<float> samples_;
    std::uint64_t mask_;
    std::int64_t first_ = 0;  // the oldest frame pushed since the restart
    std::int64_t next_ = 0;   // the frame the next push holds
};

}  // namespace tunvell::engine
