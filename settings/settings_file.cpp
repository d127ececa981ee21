#include "settings/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "settings/ini_encoding.h"
#include "settings/ini_text.h"
#include "settings/settings_keys.h"

namespace tunvell {

namespace {

// The whole file, or nothing when it cannot be read. A missing file reads as
// an empty text.
std::optional<QByteArray> ReadWholeFile(const QString& path) {
    if (!QFileInfo::exists(path)) {
        return QByteArray();
    }
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return text;
}

IniKey ToIniKey(const SettingsKey& key) {
    return {key.section.toUtf8(), key.key.toUtf8()};
}

// Written beside the file and renamed over it: a crash or a full disk leaves
// the old file whole.
bool ReplaceFile(const QString& path, const IniFileText& original,
                 const std::vector<IniEntry>& entries) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // commit() alone misses a failure while it flushes the buffered end of the
    // text and would rename a cut file into place; flush first and check.
    const bool written = WriteIniValues(
        original.text, entries,
        EncodingWriter(original.encoding, [&file](QByteArrayView piece) {
            return file.write(piece.data(), piece.size()) == piece.size();
        }));
    if (!written || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace

SettingsFile::SettingsFile(QString path) : path_(std::move(path)) {}

bool SettingsFile::Exists() const {
    return QFileInfo(path_).isFile();
}

std::optional<std::vector<std::optional<QString>>> SettingsFile::ReadKeys(
    const std::vector<SettingsKey>& keys) const {
    if (!Exists()) {
        return std::nullopt;
    }
    const QByteArray text = DecodeIniFile(ReadWholeFile(path_).value_or(QByteArray())).text;
    std::vector<IniKey> iniKeys;
    iniKeys.reserve(keys.size());
    for (const SettingsKey& key : keys) {
        iniKeys.push_back(ToIniKey(key));
    }
    std::vector<std::optional<QString>> values;
    values.reserve(keys.size());
    for (const std::optional<QByteArray>& value : ReadIniValues(text, iniKeys)) {
        values.push_back(value ? std::optional(QString::fromUtf8(*value)) : std::nullopt);
    }
    return values;
}

QString SettingsFile::Read(const QString& section, const QString& key,
                           const std::optional<QString>& fallback) const {
    const auto values = ReadKeys({{section, key}});
    if (values && values->front()) {
        return *values->front();
    }
    return fallback.value_or(QString());
}

bool SettingsFile::Write(const std::vector<SettingsValue>& values) {
    std::vector<IniEntry> entries;
    entries.reserve(values.size());
    for (const SettingsValue& value : values) {
        entries.push_back({ToIniKey(value.key), value.value.toUtf8()});
        if (!IsWritableIniEntry(entries.back())) {
            return false;
        }
    }
    // A file that is there but cannot be read is not replaced: its other
    // contents would be lost. Nor is one whose encoding an edit would not
    // keep whole (UTF-16 BE, or UTF-16 that does not decode).
    const std::optional<QByteArray> original = ReadWholeFile(path_);
    if (!original) {
        return false;
    }
    const IniFileText text = DecodeIniFile(*original);
    if (text.encoding == IniEncoding::ReadOnly) {
        return false;
    }
    return ReplaceFile(path_, text, entries);
}

bool SettingsFile::Write(const QString& section, const QString& key, const QString& value) {
    return Write({{{section, key}, value}});
}

QString SettingsPathIn(const QString& settingsFolder) {
    return QDir(settingsFolder).filePath(SETTINGS_FILE_NAME);
}

}  // namespace tunvell
