#pragma once

namespace tunvell::engine {

// One hold on SDL's audio subsystem: initialised when made, quit when gone,
// once and only when the initialisation succeeded. SDL counts these holds,
// so a failure on one path never quits the subsystem under another's device.
class AudioSubsystem {
public:
    AudioSubsystem();
    ~AudioSubsystem();
    AudioSubsystem(const AudioSubsystem&) = delete;
    AudioSubsystem& operator=(const AudioSubsystem&) = delete;

    bool Ok() const { return ok_; }

private:
    bool ok_ = false;
};

}  // namespace tunvell::engine
