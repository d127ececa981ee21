#include "playback/engine/audio_device.h"

#include <SDL.h>

#include <span>

#include "playback/engine/device_format.h"

namespace tunvell::engine {

std::unique_ptr<AudioDevice> AudioDevice::Open(MixList& sources) {
    // The subsystem is held afresh for every device: SDL picks its driver
    // and connects to the sound server only when it is first initialised, so
    // a server that has restarted or come up since is found.
    std::unique_ptr<AudioDevice> device(new AudioDevice(sources));
    if (!device->subsystem_.Ok()) {
        return nullptr;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = OUTPUT_FORMAT.rate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = static_cast<Uint8>(OUTPUT_FORMAT.channels);
    wanted.samples = static_cast<Uint16>(OUTPUT_FORMAT.bufferFrames);
    wanted.callback = &AudioDevice::Callback;
    wanted.userdata = device.get();
    SDL_AudioSpec obtained{};
    device->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device->device_ == 0) {
        return nullptr;
    }
    SDL_PauseAudioDevice(device->device_, 0);
    return device;
}

AudioDevice::~AudioDevice() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    }
}

bool AudioDevice::Lost() const {
    // SDL turns an open device's status from playing to stopped when its
    // backend reports the device gone.
    return SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING;
}

void AudioDevice::Mute() {
    // SDL pauses under the lock it holds around the callback, and a paused
    // device plays silence without calling it.
    SDL_PauseAudioDevice(device_, 1);
}

void AudioDevice::ReleaseThreadState() {
    SDL_TLSCleanup();
}

void AudioDevice::Callback(void* self, std::uint8_t* bytes, int length) {
    auto* device = static_cast<AudioDevice*>(self);
    device->sources_.MixInto(std::span<float>(reinterpret_cast<float*>(bytes),
                                              static_cast<size_t>(length) / sizeof(float)));
}

}  // namespace tunvell::engine
