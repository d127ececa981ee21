#include "volume/player_volume.h"

#include <utility>

namespace tunvell {

void PlayerVolume::Set(std::int32_t value) {
    if (value == value_) {
        return;
    }
    value_ = value;
    if (listener_) {
        listener_(value_);
    }
}

void PlayerVolume::SetListener(Listener listener) {
    listener_ = std::move(listener);
}

}  // namespace tunvell
