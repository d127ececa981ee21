#pragma once

#include <cstdint>
#include <memory>

#include "playback/engine/audio_subsystem.h"
#include "playback/engine/mix_list.h"

namespace tunvell::engine {

// The default SDL output device in OUTPUT_FORMAT, open from construction to
// destruction, mixing the sources of a MixList. It holds SDL's audio
// subsystem for as long as it lives. Every call comes from one thread at a
// time.
class AudioDevice {
public:
    // nullptr when SDL has no usable output device now.
    static std::unique_ptr<AudioDevice> Open(MixList& sources);
    // Closing waits for SDL's audio thread, which may be waiting for the
    // sound server to ask for audio.
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Whether the sound system has given the device up: its server went
    // away, the output was removed, or the backend failed. A device that
    // merely asks for nothing for a while (an output that takes audio in
    // long blocks, a suspended sink, a busy machine) is not lost.
    bool Lost() const;

    // Once it returns, the callback has finished and is never called again,
    // so the sources may go while the device is still closing.
    void Mute();

    // Frees what SDL keeps for the calling thread (its error text): a thread
    // other than SDL's own that opened or closed devices calls it before it
    // ends.
    static void ReleaseThreadState();

private:
    explicit AudioDevice(MixList& sources) : sources_(sources) {}
    static void Callback(void* self, std::uint8_t* bytes, int length);

    // First: the subsystem is quit only after the device has closed.
    AudioSubsystem subsystem_;
    MixList& sources_;
    std::uint32_t device_ = 0;
};

}  // namespace tunvell::engine
