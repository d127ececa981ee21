#include "volume/volume_control.h"

#include <cmath>

#include <QSlider>

#include "core/prompts.h"
#include "volume/mixer.h"
#include "volume/player_volume.h"

namespace tunvell {

bool OpenMasterVolume(Mixer& mixer, Prompts& prompts) {
    if (mixer.Open()) {
        return true;
    }
    prompts.ShowMessage(QStringLiteral("不能打开混频器（mixer）"), QStringLiteral("音量控制"),
                        BoxIcon::Error, BoxButtons::Ok);
    return false;
}

void InitVolumeSlider(QSlider& volumeSlider, Mixer& mixer, PlayerVolume& volume) {
    volumeSlider.setMaximum(VOLUME_SLIDER_MAX);
    if (mixer.GetMasterVolume() > VOLUME_SLIDER_MAX) {
        mixer.SetMasterVolume(VOLUME_SLIDER_MAX);
    }
    if (mixer.GetMasterVolume() < VOLUME_LOW_LIMIT) {
        mixer.SetMasterVolume(VOLUME_DEFAULT);
        volumeSlider.setValue(VOLUME_DEFAULT);
    } else {
        volumeSlider.setValue(mixer.GetMasterVolume());
    }
    volume.Set(volumeSlider.value());
}

// Bound to the slider's actionTriggered, which comes for the user's actions
// only: the position writes above never reach the mixer a second time.
void SetVolumeFromSlider(const QSlider& volumeSlider, Mixer& mixer, PlayerVolume& volume) {
    mixer.SetMasterVolume(volumeSlider.sliderPosition());
    volume.Set(volumeSlider.sliderPosition());
}

void SetVolumeFromOutside(QSlider& volumeSlider, Mixer& mixer, PlayerVolume& volume,
                          std::int32_t position) {
    volumeSlider.setValue(position);
    SetVolumeFromSlider(volumeSlider, mixer, volume);
}

QString VolumeText(int position) {
    const double share = 100.0 * position / VOLUME_SLIDER_MAX;
    return QStringLiteral("%1%").arg(std::lround(share));
}

}  // namespace tunvell
