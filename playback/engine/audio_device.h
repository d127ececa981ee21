#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "playback/engine/mix_list.h"

namespace tunvell::engine {

// The default SDL output device in OUTPUT_FORMAT, open from construction to
// destruction, mixing the sources of a MixList. Every call comes from one
// thread at a time.
class AudioDevice {
public:
    // nullptr when SDL has no usable output device now.
    static std::unique_ptr<AudioDevice> Open(MixList& sources);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Whether the device is gone: SDL gave it up (its sound server went away,
    // it was unplugged), or it has stopped asking for frames for `stall`.
    bool Lost(std::chrono::milliseconds stall) const;

    // Frees what SDL keeps for the calling thread (its error text): a thread
    // other than SDL's own that opened devices calls it before it ends.
    static void ReleaseThreadState();

private:
    explicit AudioDevice(MixList& sources) : sources_(sources) {}
    static void Callback(void* self, std::uint8_t* bytes, int length);

    MixList& sources_;
    std::uint32_t device_ = 0;
    // Steady-clock nanoseconds of the last callback; written by the audio
    // thread, read by the watch.
    std::atomic<std::int64_t> lastCallbackNs_{0};
};

}  // namespace tunvell::engine
