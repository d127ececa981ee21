#pragma once

#include <cstdint>

namespace tunvell::engine {

// The device's buffer asked of SDL: about 186 ms at 44.1 kHz, as much as a
// desktop sound stack usually keeps queued. Through PulseAudio the audio
// thread wakes four times per buffer and each wake-up costs far more than the
// mixing, so the buffer's length sets most of what that thread spends; pause
// and stop are still heard within a fifth of a second.
constexpr std::int64_t DEVICE_BUFFER_FRAMES = 8192;

// What the output device takes: interleaved 32-bit float frames.
struct DeviceFormat {
    int rate = 44100;
    int channels = 2;
    // The frames of one buffer the device asks for at a time.
    std::int64_t bufferFrames = 0;
};

// What the engine always asks of SDL, with no changes allowed: SDL converts to
// whatever the hardware takes, so every stream, and every device opened again
// after a loss, sees exactly this.
inline constexpr DeviceFormat OUTPUT_FORMAT{44100, 2, DEVICE_BUFFER_FRAMES};

}  // namespace tunvell::engine
