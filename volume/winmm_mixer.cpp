#include "volume/winmm_mixer.h"

#include <windows.h>
// mmsystem.h needs windows.h first.
#include <mmsystem.h>

#include <cstring>

namespace tunvell {

namespace {

constexpr UINT FIRST_MIXER = 0;
// Asks the wave mapper which output device it plays to (mmddk.h, which
// MinGW does not ship).
constexpr UINT MAPPER_PREFERRED_GET = DRV_RESERVED + 21;
// No default output named: the first mixer is taken.
constexpr std::uint32_t NO_OUTPUT = 0xFFFFFFFF;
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

// The output device the wave mapper plays to now; NO_OUTPUT when the system
// names none.
std::uint32_t DefaultOutput() {
    DWORD device = NO_OUTPUT;
    DWORD flags = 0;
    if (waveOutMessage(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(WAVE_MAPPER)),
                       MAPPER_PREFERRED_GET, reinterpret_cast<DWORD_PTR>(&device),
                       reinterpret_cast<DWORD_PTR>(&flags)) != MMSYSERR_NOERROR) {
        return NO_OUTPUT;
    }
    return device;
}

// The mixer of that output, or the first mixer when there is none named or
// it has no mixer of its own.
HMIXER OpenMixerOf(std::uint32_t output) {
    HMIXER opened = nullptr;
    if (output != NO_OUTPUT &&
        mixerOpen(&opened, output, 0, 0, MIXER_OBJECTF_WAVEOUT) == MMSYSERR_NOERROR) {
        return opened;
    }
    if (mixerOpen(&opened, FIRST_MIXER, 0, 0, 0) == MMSYSERR_NOERROR) {
        return opened;
    }
    return nullptr;
}

}  // namespace

WinmmMixer::~WinmmMixer() {
    if (mixer_ != nullptr) {
        mixerClose(static_cast<HMIXER>(mixer_));
    }
}

bool WinmmMixer::Open() {
    const std::uint32_t output = DefaultOutput();
    HMIXER opened = OpenMixerOf(output);
    if (opened == nullptr) {
        return false;
    }
    if (mixer_ != nullptr) {
        mixerClose(static_cast<HMIXER>(mixer_));
    }
    mixer_ = opened;
    output_ = output;
    volumeControl_ = FindVolumeControl(mixer_, SPEAKERS, VOLUME_FADER);
    return true;
}

bool WinmmMixer::Reopen() {
    if (mixer_ != nullptr) {
        mixerClose(static_cast<HMIXER>(mixer_));
        mixer_ = nullptr;
    }
    volumeControl_ = {};
    return Open();
}

bool WinmmMixer::FollowDefaultOutput() {
    if (mixer_ != nullptr && DefaultOutput() == output_) {
        return true;
    }
    return Reopen();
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

bool WinmmMixer::ReadOnce(std::int32_t& value) {
    DWORD detail = 0;
    MIXERCONTROLDETAILS details = OneChannelDetails(ControlId(), &detail);
    const bool read = mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(mixer_), &details,
                                              MIXER_GETCONTROLDETAILSF_VALUE |
                                                  MIXER_OBJECTF_MIXER) == MMSYSERR_NOERROR;
    std::memcpy(&value, &detail, sizeof(value));
    return read;
}

bool WinmmMixer::SetOnce(std::int32_t value) {
    DWORD detail = 0;
    std::memcpy(&detail, &value, sizeof(detail));
    MIXERCONTROLDETAILS details = OneChannelDetails(ControlId(), &detail);
    return mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer_), &details,
                                  MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_MIXER) ==
           MMSYSERR_NOERROR;
}

std::int32_t WinmmMixer::GetMasterVolume() {
    std::int32_t value = 0;
    if (!FollowDefaultOutput()) {
        return 0;
    }
    // A refused read most often means the device behind the mixer went away:
    // once more, on the mixer of the output there is now. A read that fails
    // again gives 0, which is what the caller expects then.
    if (ReadOnce(value) || (Reopen() && ReadOnce(value))) {
        return value;
    }
    return 0;
}

bool WinmmMixer::SetMasterVolume(std::int32_t value) {
    if (!FollowDefaultOutput()) {
        return false;
    }
    return SetOnce(value) || (Reopen() && SetOnce(value));
}

}  // namespace tunvell
