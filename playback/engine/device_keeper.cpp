#include "playback/engine/device_keeper.h"

#include <algorithm>

namespace tunvell::engine {

std::chrono::milliseconds NextRetryWait(std::chrono::milliseconds previous) {
    return std::clamp(previous * 2, DeviceKeeper::FIRST_RETRY, DeviceKeeper::LONGEST_RETRY);
}

DeviceKeeper::~DeviceKeeper() {
    Stop();
}

bool DeviceKeeper::Start() {
    if (Running()) {
        const std::lock_guard lock(openMutex_);
        return deviceOpen_;
    }
    device_ = AudioDevice::Open(sources_);
    deviceOpen_ = device_ != nullptr;
    const bool open = deviceOpen_;
    sleep_.Begin();
    watch_ = std::thread([this] { Watch(); });
    return open;
}

void DeviceKeeper::Stop() {
    if (watch_.joinable()) {
        sleep_.Stop();
        watch_.join();
    }
    device_.reset();
    deviceOpen_ = false;
}

bool DeviceKeeper::Attach(MixSource* source) {
    const std::lock_guard lock(sourcesMutex_);
    return sources_.Attach(source);
}

void DeviceKeeper::Detach(MixSource* source) {
    const std::lock_guard lock(sourcesMutex_);
    sources_.Detach(source);
}

void DeviceKeeper::Watch() {
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds retryWait{0};
    Clock::time_point nextAttempt = Clock::now();
    while (sleep_.Sleep(WATCH_PERIOD)) {
        if (device_ && device_->Lost(STALL)) {
            device_.reset();
            {
                const std::lock_guard lock(openMutex_);
                deviceOpen_ = false;
            }
            const std::lock_guard lock(sourcesMutex_);
            sources_.ForEach([](MixSource& source) { source.DeviceLost(); });
            retryWait = std::chrono::milliseconds{0};
            nextAttempt = Clock::now();
        }
        if (!device_ && Clock::now() >= nextAttempt) {
            device_ = AudioDevice::Open(sources_);
            const std::lock_guard lock(openMutex_);
            deviceOpen_ = device_ != nullptr;
            if (!device_) {
                retryWait = NextRetryWait(retryWait);
                nextAttempt = Clock::now() + retryWait;
            }
        }
    }
    AudioDevice::ReleaseThreadState();
}

}  // namespace tunvell::engine
