#pragma once

#include <cstdint>
#include <functional>

namespace tunvell {

// The volume the player stands at: the value it last gave the master volume
// (or found in it at start-up), on the volume slider's scale. The player
// never reads the mixer again, so this is the volume it knows of; whoever
// shows it is told of every change instead of reading a widget.
class PlayerVolume {
public:
    std::int32_t Value() const { return value_; }
    // Tells the listener when the value differs from the one held.
    void Set(std::int32_t value);

    using Listener = std::function<void(std::int32_t value)>;
    void SetListener(Listener listener);

private:
    std::int32_t value_ = 0;
    Listener listener_;
};

}  // namespace tunvell
