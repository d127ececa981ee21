#include "volume/winmm_mixer.h"

#include <windows.h>
// mmsystem.h needs windows.h first.
#include <mmsystem.h>

#include <cstring>

namespace tunvell {

namespace {

constexpr UINT FIRST_MIXER = 0;
constexpr DWORD SPEAKERS = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
constexpr DWORD VOLUME_FADER = MIXERCONTROL_CONTROLTYPE_VOLUME;
// Where the control identifier sits in a MIXERCONTROLA.
constexpr std::size_t CONTROL_ID_OFFSET = offsetof(MIXERCONTROLA, dwControlID);

// One value for all channels, in a buffer of its own.
MIXERCONTROLDETAILS OneChannelDetails(DWORD controlId, DWORD* value) {
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = controlId;
    details.cChannels = 1;
    details.cMultipleItems = 0;
    details.cbDetails = sizeof(*value);
    details.paDetails = value;
    return details;
}

}  // namespace

WinmmMixer::~WinmmMixer() {
    if (mixer_ != nullptr) {
        mixerClose(static_cast<HMIXER>(mixer_));
    }
}

bool WinmmMixer::Open() {
    HMIXER opened = nullptr;
    if (mixerOpen(&opened, FIRST_MIXER, 0, 0, 0) != MMSYSERR_NOERROR) {
        return false;
    }
    if (mixer_ != nullptr) {
        mixerClose(static_cast<HMIXER>(mixer_));
    }
    mixer_ = opened;
    volumeControl_ = FindVolumeControl(mixer_, SPEAKERS, VOLUME_FADER);
    return true;
}

WinmmMixer::ControlRecord WinmmMixer::FindVolumeControl(void* mixer, std::uint32_t componentType,
                                                        std::uint32_t controlType) {
    ControlRecord result{};
    MIXERLINEA line{};
    line.cbStruct = sizeof(line);
    line.dwComponentType = componentType;
    if (mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &line,
                          MIXER_GETLINEINFOF_COMPONENTTYPE | MIXER_OBJECTF_MIXER) !=
        MMSYSERR_NOERROR) {
        return result;
    }
    const auto recordSize = static_cast<std::uint32_t>(result.size());
    std::memcpy(result.data(), &recordSize, sizeof(recordSize));

    // The mixer checks the size it is given against its own description record;
    // the four spare bytes of the result stay zero.
    MIXERCONTROLA control{};
    MIXERLINECONTROLSA controls{};
    controls.cbStruct = sizeof(controls);
    controls.dwLineID = line.dwLineID;
    controls.dwControlType = controlType;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof(control);
    controls.pamxctrl = &control;
    if (mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(mixer), &controls,
                              MIXER_GETLINECONTROLSF_ONEBYTYPE | MIXER_OBJECTF_MIXER) ==
        MMSYSERR_NOERROR) {
        static_assert(sizeof(control) <= sizeof(ControlRecord));
        std::memcpy(result.data(), &control, sizeof(control));
    }
    return result;
}

std::uint32_t WinmmMixer::ControlId() const {
    std::uint32_t id = 0;
    std::memcpy(&id, volumeControl_.data() + CONTROL_ID_OFFSET, sizeof(id));
    return id;
}

std::int32_t WinmmMixer::GetMasterVolume() {
    DWORD value = 0;
    MIXERCONTROLDETAILS details = OneChannelDetails(ControlId(), &value);
    // A failed read leaves the value at 0, which is what the caller expects then.
    mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(mixer_), &details,
                            MIXER_GETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_MIXER);
    std::int32_t result = 0;
    std::memcpy(&result, &value, sizeof(result));
    return result;
}

bool WinmmMixer::SetMasterVolume(std::int32_t value) {
    DWORD detail = 0;
    std::memcpy(&detail, &value, sizeof(detail));
    MIXERCONTROLDETAILS details = OneChannelDetails(ControlId(), &detail);
    return mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer_), &details,
                                  MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_MIXER) ==
           MMSYSERR_NOERROR;
}

}  // namespace tunvell
