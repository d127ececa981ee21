#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "playback/engine/audio_device.h"
#include "playback/engine/mix_list.h"
#include "playback/engine/worker_sleep.h"

namespace tunvell::engine {

// Keeps the default output device open for the sources attached to it. A
// watch thread notices a device the sound system has given up, closes it,
// tells the sources, and opens the default device again, trying with growing
// waits for as long as there is none. Silence from the callback is never
// taken for a loss: an output may ask for audio in blocks seconds apart, and
// a suspended one asks for nothing while the server still holds the stream.
// Sources may be attached while there is no device; they are heard once one
// opens.
//
// Threads: Start, Stop, Attach and Detach come from the user-interface
// thread; the device itself belongs to the watch thread once it runs.
class DeviceKeeper {
public:
    // How often the watch asks SDL about the device.
    static constexpr std::chrono::milliseconds WATCH_PERIOD{250};
    // The waits between attempts to open a device: the first, and the longest.
    static constexpr std::chrono::milliseconds FIRST_RETRY{500};
    static constexpr std::chrono::milliseconds LONGEST_RETRY{5000};
    static constexpr std::chrono::milliseconds CLOSE_WAIT{2000};

    DeviceKeeper() = default;
    ~DeviceKeeper();
    DeviceKeeper(const DeviceKeeper&) = delete;
    DeviceKeeper& operator=(const DeviceKeeper&) = delete;

    // Opens the device if it can now and starts the watch; true when a device
    // is open. Calling it again while running only reports.
    bool Start();
    // Ends the watch and closes the device; attached sources stay attached
    // and are never touched by the device again. A device whose server holds
    // it without asking for audio (a suspended sink) cannot close until the
    // server asks: past CLOSE_WAIT it is left to close on a thread of its own.
    void Stop();
    bool Running() const { return watch_.joinable(); }

    // False when no slot is free.
    bool Attach(MixSource* source);
    // Once it returns, no thread of the keeper touches the source.
    void Detach(MixSource* source);

private:
    void Watch();

    MixList sources_;
    // Keeps attach and detach away from the watch telling the sources of a loss.
    std::mutex sourcesMutex_;
    std::unique_ptr<AudioDevice> device_;
    // Set by Start on the user-interface thread before the watch begins, then
    // the watch's alone.
    bool deviceOpen_ = false;
    std::mutex openMutex_;  // deviceOpen_ once the watch runs
    WorkerSleep sleep_;
    std::thread watch_;  // last: stops before the members it uses go
};

// The wait before the next attempt after one that waited `previous` and
// failed: it doubles, up to LONGEST_RETRY.
std::chrono::milliseconds NextRetryWait(std::chrono::milliseconds previous);

}  // namespace tunvell::engine
