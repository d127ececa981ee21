#pragma once

#include <optional>

#include <QString>

namespace tunvell {

class SettingsFile;

// The five value texts of "config.ini". Read, a key the file does not hold is
// nullopt and each reader applies its own default; saved, every key that has a
// text is written.
struct StoredSettings {
    std::optional<QString> playMode;
    std::optional<QString> autoPlay;
    std::optional<QString> barWidth;
    std::optional<QString> penColor;
    std::optional<QString> backgroundColor;
};

// The five from one reading of the file; nullopt when there is no file.
std::optional<StoredSettings> ReadStoredSettings(const SettingsFile& file);

// The five in one atomic replacement of the file, in the order a new file
// shows them: "mode", "autorun", "position", "color" ("cl1" before "cl2").
// False when the file could not be written; it is then left as it was.
bool SaveStoredSettings(SettingsFile& file, const StoredSettings& settings);

}  // namespace tunvell
