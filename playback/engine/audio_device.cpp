#include "playback/engine/audio_device.h"

#include <SDL.h>

#include <span>

#include "playback/engine/device_format.h"

namespace tunvell::engine {

namespace {

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Keeps SDL's audio subsystem initialised for as long as it lives.
class AudioSubsystem {
public:
    AudioSubsystem() {
        // The player is a Qt program: SDL must not take over SIGINT/SIGTERM.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tunvell");
#ifdef _WIN32
        // The volume slider drives the multimedia mixer, which on Windows sets
        // the volume of the program's own wave output: SDL's default WASAPI
        // stream would not hear it (under Wine it is another session). An
        // SDL_AUDIODRIVER in the environment still wins.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "winmm");
#endif
        ok_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    ~AudioSubsystem() {
        if (ok_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    AudioSubsystem(const AudioSubsystem&) = delete;
    AudioSubsystem& operator=(const AudioSubsystem&) = delete;
    bool Ok() const { return ok_; }
    // The device takes over the duty to quit the subsystem.
    void Release() { ok_ = false; }

private:
    bool ok_ = false;
};

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(MixList& sources) {
    // The subsystem is started afresh for every device: SDL picks its driver
    // and connects to the sound server only here, so a server that has
    // restarted or come up since is found.
    AudioSubsystem subsystem;
    if (!subsystem.Ok()) {
        return nullptr;
    }
    std::unique_ptr<AudioDevice> device(new AudioDevice(sources));
    device->lastCallbackNs_.store(NowNs());
    SDL_AudioSpec wanted{};
    wanted.freq = OUTPUT_FORMAT.rate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = static_cast<Uint8>(OUTPUT_FORMAT.channels);
    wanted.samples = static_cast<Uint16>(OUTPUT_FORMAT.latencyFrames);
    wanted.callback = &AudioDevice::Callback;
    wanted.userdata = device.get();
    SDL_AudioSpec obtained{};
    device->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device->device_ == 0) {
        return nullptr;
    }
    subsystem.Release();
    SDL_PauseAudioDevice(device->device_, 0);
    return device;
}

AudioDevice::~AudioDevice() {
    // Closing waits for the audio thread to finish its last callback.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioDevice::Lost(std::chrono::milliseconds stall) const {
    if (SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING) {
        return true;
    }
    const std::chrono::nanoseconds quiet(NowNs() - lastCallbackNs_.load());
    return quiet > stall;
}

void AudioDevice::ReleaseThreadState() {
    SDL_TLSCleanup();
}

void AudioDevice::Callback(void* self, std::uint8_t* bytes, int length) {
    auto* device = static_cast<AudioDevice*>(self);
    device->lastCallbackNs_.store(NowNs(), std::memory_order_relaxed);
    device->sources_.MixInto(std::span<float>(reinterpret_cast<float*>(bytes),
                                              static_cast<size_t>(length) / sizeof(float)));
}

}  // namespace tunvell::engine
