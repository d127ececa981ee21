#pragma once

#include <cstdint>

#include <QString>

class QSlider;

namespace tunvell {

class Mixer;
class PlayerVolume;
class Prompts;

// The layout's minimum, which start-up keeps: the slider never sends 0.
inline constexpr std::int32_t VOLUME_SLIDER_MIN = 1;
inline constexpr std::int32_t VOLUME_SLIDER_MAX = 32767;
inline constexpr std::int32_t VOLUME_LOW_LIMIT = 1100;
inline constexpr std::int32_t VOLUME_DEFAULT = 24575;

// Process entry: attaches the mixer. Without one it shows the error box and
// returns false; the caller then ends the process with exit code 0.
bool OpenMasterVolume(Mixer& mixer, Prompts& prompts);

// Each of these leaves `volume` at the value the slider then shows.

// Start-up: gives 滑块条2 its range and brings the master volume into it.
void InitVolumeSlider(QSlider& volumeSlider, Mixer& mixer, PlayerVolume& volume);

// Every user movement of 滑块条2 sets the master volume.
void SetVolumeFromSlider(const QSlider& volumeSlider, Mixer& mixer, PlayerVolume& volume);

// A command from outside the window: moves 滑块条2 to `position` (held in its
// range) and sets the master volume as the user's own movement does.
void SetVolumeFromOutside(QSlider& volumeSlider, Mixer& mixer, PlayerVolume& volume,
                          std::int32_t position);

// What a screen reader hears for a position of 滑块条2: the share of the
// mixer's full volume, "75%".
QString VolumeText(int position);

}  // namespace tunvell
