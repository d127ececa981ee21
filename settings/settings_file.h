#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "core/colorref.h"

namespace tunvell {

// Reads a value text as the C library's atof does (in the "C" locale, whatever
// the user's locale) and truncates it toward zero to a 32-bit integer. Values
// beyond the 32-bit range saturate at its ends; a NaN reads 0. The one number
// rule of every settings reader.
std::int32_t SettingsNumber(const QString& text);

// A colour value text: its number as a COLORREF, or `fallback` when the text is
// empty. The number keeps all 32 bits, so a value read is written back as read.
ColorRef SettingsColor(const QString& text, ColorRef fallback);

// The decimal text a colour is stored as: the signed 32-bit reading of the
// value, so that what SettingsNumber read comes back unchanged.
QString SettingsColorText(ColorRef color);

// A key of the settings file, and a value to give it.
struct SettingsKey {
    QString section;
    QString key;
};
struct SettingsValue {
    SettingsKey key;
    QString value;
};

// The settings file "config.ini", edited in place line by line (ini_text.h):
// section and key names matched without regard to case, every byte that no
// write is about kept, in the file's own encoding (ini_encoding.h: 8-bit
// forms as bytes, UTF-16 LE with its mark as UTF-16 LE, UTF-16 BE only read). Each read or write below reads the file once, and each
// write replaces it once, atomically, so a change by hand is seen by the next
// operation and a failed save leaves the old file whole.
class SettingsFile {
public:
    explicit SettingsFile(QString path);

    const QString& Path() const { return path_; }
    bool Exists() const;

    // The value texts of the keys, in their order, from one reading of the
    // file: nullopt for a key the file does not hold (a key present with an
    // empty value reads ""). No list at all when there is no file; a file that
    // is there but cannot be read holds no key.
    std::optional<std::vector<std::optional<QString>>> ReadKeys(
        const std::vector<SettingsKey>& keys) const;
    // One key: its value text, or `fallback` (or "" when none is given) when
    // the file, the section or the key is missing.
    QString Read(const QString& section, const QString& key,
                 const std::optional<QString>& fallback = std::nullopt) const;

    // Sets every key to its value, creating file, sections and keys as needed,
    // in one replacement of the file. False when it could not be read or
    // written, or a name or value would not read back as given; the old file
    // is then left as it was.
    bool Write(const std::vector<SettingsValue>& values);
    bool Write(const QString& section, const QString& key, const QString& value);

private:
    QString path_;
};

// "config.ini" in the given settings folder.
QString SettingsPathIn(const QString& settingsFolder);

}  // namespace tunvell
