#include "playback/engine/mix_list.h"

#include <algorithm>
#include <thread>

namespace tunvell::engine {

bool MixList::Attach(MixSource* source) {
    for (auto& slot : slots_) {
        MixSource* empty = nullptr;
        if (slot.compare_exchange_strong(empty, source)) {
            return true;
        }
    }
    return false;
}

void MixList::Detach(MixSource* source) {
    for (auto& slot : slots_) {
        MixSource* expected = source;
        slot.compare_exchange_strong(expected, nullptr);
    }
    // A mix that began before the swap may still hold the source; one that
    // begins after it cannot see it. A mix lasts well under a millisecond.
    const std::uint64_t at = mixing_.load();
    if (at % 2 == 1) {
        while (mixing_.load() == at) {
            std::this_thread::yield();
        }
    }
}

void MixList::MixInto(std::span<float> out) {
    mixing_.fetch_add(1);
    std::fill(out.begin(), out.end(), 0.0f);
    for (auto& slot : slots_) {
        if (MixSource* source = slot.load()) {
            source->MixInto(out);
        }
    }
    mixing_.fetch_add(1);
}

}  // namespace tunvell::engine
