#include "settings/stored_settings.h"

#include <array>

#include "settings/settings_file.h"
#include "settings/settings_keys.h"

namespace tunvell {

namespace {

struct Field {
    QLatin1String section;
    QLatin1String key;
    std::optional<QString> StoredSettings::*text;
};

// The keys in the order a first save writes them.
constexpr std::array<Field, 5> FIELDS{{
    {SECTION_MODE, KEY_PLAY_MODE, &StoredSettings::playMode},
    {SECTION_AUTORUN, KEY_AUTO_PLAY, &StoredSettings::autoPlay},
    {SECTION_POSITION, KEY_BAR_WIDTH, &StoredSettings::barWidth},
    {SECTION_COLOR, KEY_PEN_COLOR, &StoredSettings::penColor},
    {SECTION_COLOR, KEY_BACKGROUND_COLOR, &StoredSettings::backgroundColor},
}};

}  // namespace

std::optional<StoredSettings> ReadStoredSettings(const SettingsFile& file) {
    std::vector<SettingsKey> keys;
    for (const Field& field : FIELDS) {
        keys.push_back({field.section, field.key});
    }
    const auto values = file.ReadKeys(keys);
    if (!values) {
        return std::nullopt;
    }
    StoredSettings settings;
    for (size_t i = 0; i < FIELDS.size(); ++i) {
        settings.*FIELDS[i].text = (*values)[i];
    }
    return settings;
}

bool SaveStoredSettings(SettingsFile& file, const StoredSettings& settings) {
    std::vector<SettingsValue> values;
    for (const Field& field : FIELDS) {
        if (const std::optional<QString>& text = settings.*field.text) {
            values.push_back({{field.section, field.key}, *text});
        }
    }
    return file.Write(values);
}

}  // namespace tunvell
