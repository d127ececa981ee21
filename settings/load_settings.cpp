#include "settings/load_settings.h"

#include "core/player_state.h"
#include "settings/settings_file.h"
#include "settings/settings_keys.h"
#include "settings/stored_settings.h"
#include "spectrum/spectrum_canvas.h"

namespace tunvell {

// Start-up reads missing keys as random play, no auto-play and width 7; the
// settings window reads the same file with other defaults, on purpose.
void LoadSettings(const SettingsFile& file, PlayerState& state, SpectrumCanvas& mainCanvas) {
    ColorRef background = DEFAULT_SPECTRUM_BACKGROUND;
    if (const std::optional<StoredSettings> stored = ReadStoredSettings(file)) {
        state.spectrumBarWidth = SettingsNumber(stored->barWidth.value_or(QStringLiteral("7")));
        state.playMode = stored->playMode.value_or(QStringLiteral("0"));
        state.autoPlay = stored->autoPlay.value_or(QStringLiteral("0"));
        mainCanvas.SetPenColor(
            SettingsColor(stored->penColor.value_or(QString()), DEFAULT_SPECTRUM_PEN));
        background =
            SettingsColor(stored->backgroundColor.value_or(QString()), DEFAULT_SPECTRUM_BACKGROUND);
    } else {
        state.spectrumBarWidth = DEFAULT_BAR_WIDTH;
        state.playMode = QStringLiteral("0");
        state.autoPlay = QStringLiteral("0");
        mainCanvas.SetPenColor(DEFAULT_SPECTRUM_PEN);
    }
    mainCanvas.SetBackgroundColor(background);
}

}  // namespace tunvell
