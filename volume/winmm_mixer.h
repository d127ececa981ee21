#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "volume/mixer.h"

namespace tunvell {

// The volume fader of the speakers output of the first multimedia mixer. Values
// go to the mixer as they come: its own scale is the one the slider was made for.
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

    void* mixer_ = nullptr;  // HMIXER
    ControlRecord volumeControl_{};
};

}  // namespace tunvell
