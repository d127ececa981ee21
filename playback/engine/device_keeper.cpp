#include "playback/engine/device_keeper.h"

#include <algorithm>
#include <condition_variable>

namespace tunvell::engine {

namespace {

// Closes a muted device on a thread of its own and waits for it up to
// `wait`; past that the thread is left to finish by itself, holding the
// device (and with it SDL's audio subsystem) until its server lets go.
void CloseWithin(std::unique_ptr<AudioDevice> device, std::chrono::milliseconds wait) {
    struct Closing {
        std::mutex mutex;
        std::condition_variable closed;
        bool done = false;
    };
    const auto closing = std::make_shared<Closing>();
    std::thread closer([device = std::move(device), closing]() mutable {
        device.reset();
        AudioDevice::ReleaseThreadState();
        {
            const std::lock_guard lock(closing->mutex);
            closing->done = true;
        }
        closing->closed.notify_all();
    });
    bool done = false;
    {
        std::unique_lock lock(closing->mutex);
        done = closing->closed.wait_for(lock, wait, [&closing] { return closing->done; });
    }
    if (done) {
        closer.join();
    } else {
        closer.detach();
    }
}

}  // namespace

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
    if (device_) {
        device_->Mute();
        CloseWithin(std::move(device_), CLOSE_WAIT);
    }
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
        if (device_ && device_->Lost()) {
            // A lost device's backend no longer waits for its server, so
            // the close is quick.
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
