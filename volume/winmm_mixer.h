#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "volume/mixer.h"

namespace tunvell {

// The volume fader of the speakers output of the multimedia mixer that
// belongs to the default output (the first mixer where the system names no
// default). Values go to the mixer as they come: its own scale is the one the
// slider was made for.
//
// The default output changes under the player (a headset plugged in, a
// device removed): each read and set first looks whether it is still the one
// the mixer was opened for, and a call the mixer refuses is tried once more
// on a mixer opened afresh, so the slider acts on the output that plays.
class WinmmMixer final : public Mixer {
public:
    // The description of the speakers' volume control as the mixer wrote it,
    // followed by four zero bytes; all zeros when the line was not found, and
    // only its size in the first four bytes when the control was not.
    using ControlRecord = std::array<std::byte, 152>;

    WinmmMixer() = default;
    ~WinmmMixer() override;
    WinmmMixer(const WinmmMixer&) = delete;
    WinmmMixer& operator=(const WinmmMixer&) = delete;

    bool Open() override;
    std::int32_t GetMasterVolume() override;
    bool SetMasterVolume(std::int32_t value) override;

    // The description of the control of that type on the destination line of
    // that component type; mixer is an HMIXER.
    static ControlRecord FindVolumeControl(void* mixer, std::uint32_t componentType,
                                           std::uint32_t controlType);
    const ControlRecord& VolumeControl() const { return volumeControl_; }

private:
    std::uint32_t ControlId() const;
    // Opens afresh when the default output is no longer the one the mixer
    // belongs to; false when no mixer is open afterwards.
    bool FollowDefaultOutput();
    bool Reopen();
    bool ReadOnce(std::int32_t& value);
    bool SetOnce(std::int32_t value);

    void* mixer_ = nullptr;  // HMIXER
    ControlRecord volumeControl_{};
    std::uint32_t output_ = 0;  // the output device the mixer was opened for
};

}  // namespace tunvell
