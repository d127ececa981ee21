#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace tunvell::engine {

// Something the device callback adds into each output buffer.
class MixSource {
public:
    virtual ~MixSource() = default;
    // Runs on the audio thread: adds interleaved device frames into `out`.
    // Must not allocate, do I/O or take a lock.
    virtual void MixInto(std::span<float> out) = 0;
    // The device was lost with what it still held: whatever was sent but not
    // yet heard is to be sent again to the next device. Runs on the device
    // watch's thread while no device plays.
    virtual void DeviceLost() = 0;
};

// The sources the device callback mixes, in fixed slots so that the callback
// takes no lock: attaching and detaching swap pointers, and a detach waits
// only for a mix already under way.
class MixList {
public:
    static constexpr size_t SLOTS = 32;

    // False when every slot is taken.
    bool Attach(MixSource* source);
    // Once it returns, the audio thread no longer touches the source.
    void Detach(MixSource* source);

    // The audio thread: silence, then every source added in.
    void MixInto(std::span<float> out);

    // Not for the audio thread; the caller keeps attach and detach away.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (const auto& slot : slots_) {
            if (MixSource* source = slot.load()) {
                visit(*source);
            }
        }
    }

private:
    std::array<std::atomic<MixSource*>, SLOTS> slots_{};
    // Odd while the audio thread mixes: a detach that finds it odd waits for
    // it to change.
    std::atomic<std::uint64_t> mixing_{0};
};

}  // namespace tunvell::engine
