#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tunvell::engine {

// The sleep of a worker thread, which another thread can cut short (Wake) or
// end for good (Stop). Plain flags under one mutex rather than std::stop_token:
// libstdc++ 12 removes a stop callback by waiting on a semaphore, and where
// there is no futex (the Windows build) that wait was seen never to end,
// leaving the worker, and the thread that joins it, waiting for ever.
class WorkerSleep {
public:
    // Only while no worker sleeps: makes a stopped sleep usable again.
    void Begin() {
        const std::lock_guard lock(mutex_);
        woken_ = false;
        stopped_ = false;
    }

    // Sleeps until `longest` has passed or Wake or Stop is called; false once
    // stopped.
    bool Sleep(std::chrono::milliseconds longest) {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, longest, [this] { return woken_ || stopped_; });
        woken_ = false;
        return !stopped_;
    }

    void Wake() {
        {
            const std::lock_guard lock(mutex_);
            woken_ = true;
        }
        wake_.notify_one();
    }

    void Stop() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
    }

    bool Stopped() const {
        const std::lock_guard lock(mutex_);
        return stopped_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
    bool stopped_ = false;
};

}  // namespace tunvell::engine
