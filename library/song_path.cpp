#include "library/song_path.h"

#include <system_error>
#include <vector>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace tunvell {

namespace {

constexpr char SEPARATOR = static_cast<char>(SongPath::preferred_separator);
constexpr char GB18030_NAME[] = "GB18030";

// The reading of the bytes as GB18030 (which covers GBK), only when every byte
// belongs to a valid character and the text leads back to the same bytes.
std::optional<QString> Gb18030Reading(QByteArrayView name) {
    QStringDecoder decoder(GB18030_NAME, QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) {
        return std::nullopt;
    }
    QString text = decoder.decode(name);
    if (decoder.hasError() || text.contains(QChar::ReplacementCharacter) ||
        text.contains(QChar(0))) {
        return std::nullopt;
    }
    QStringEncoder encoder(GB18030_NAME, QStringConverter::Flag::Stateless);
    const QByteArray back = encoder.encode(text);
    if (encoder.hasError() || QByteArrayView(back) != name) {
        return std::nullopt;
    }
    return text;
}

// Length of the valid UTF-8 sequence for a non-ASCII character that starts at
// `at`, or 0 when there is none.
qsizetype Utf8SequenceAt(QByteArrayView bytes, qsizetype at) {
    const auto lead = static_cast<uchar>(bytes[at]);
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > bytes.size()) {
        return 0;
    }
    return bytes.sliced(at, length).isValidUtf8() ? length : 0;
}

QString EscapedName(QByteArrayView name) {
    QString shown;
    shown.reserve(name.size() * 2);
    qsizetype at = 0;
    while (at < name.size()) {
        const auto byte = static_cast<uchar>(name[at]);
        if (byte == '\\') {
            shown += QLatin1String("\\\\");
            ++at;
            continue;
        }
        if (byte != 0 && byte < 0x80) {
            shown += QLatin1Char(static_cast<char>(byte));
            ++at;
            continue;
        }
        if (const qsizetype length = byte >= 0x80 ? Utf8SequenceAt(name, at) : 0; length > 0) {
            shown += QString::fromUtf8(name.sliced(at, length));
            at += length;
            continue;
        }
        shown += QLatin1String("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
        ++at;
    }
    return shown;
}

bool Exists(const SongPath& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// The entries of `folder` that show as `name`, or that a dialog decoding names
// as text alone would call `name`.
std::vector<SongPath> EntriesShownAs(const SongPath& folder, const QString& name) {
    std::vector<SongPath> found;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder.empty() ? SongPath(".") : folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const QByteArray bytes = StoredBytes(entries->path().filename());
        if (ShownName(bytes) == name || QFile::decodeName(bytes) == name) {
            found.push_back(entries->path().filename());
        }
    }
    return found;
}

}  // namespace

QByteArray StoredBytes(const SongPath& path) {
#ifdef _WIN32
    // Names are UTF-16 and are stored as UTF-8. Qt's conversion never throws: a
    // lone surrogate becomes U+FFFD, and the song then fails to open instead of
    // ending the program.
    return QString::fromStdWString(path.native()).toUtf8();
#else
    const std::string& bytes = path.native();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
#endif
}

SongPath PathOfStoredBytes(QByteArrayView bytes) {
#ifdef _WIN32
    // Damaged stored bytes read as U+FFFD rather than throw.
    return SongPath(QString::fromUtf8(bytes).toStdWString());
#else
    return SongPath(std::string(bytes.data(), static_cast<std::size_t>(bytes.size())));
#endif
}

SongPath PathOfText(const QString& text) {
    // Dialogs spell Windows paths with "/"; the lists and the store use "\".
    // (The text is changed, not the path: libstdc++'s make_preferred leaves
    // the root's separator as it was.)
    return PathOfStoredBytes(QDir::toNativeSeparators(text).toUtf8());
}

bool ShowsAsItsBytes(QByteArrayView name) {
    // No file name holds a NUL; a stored one is damage and is shown as such.
    return name.isValidUtf8() && !name.contains('\0');
}

QString ShownName(QByteArrayView name) {
    if (ShowsAsItsBytes(name)) {
        return QString::fromUtf8(name);
    }
    if (std::optional<QString> reading = Gb18030Reading(name)) {
        return *std::move(reading);
    }
    return EscapedName(name);
}

QString ShownPath(const SongPath& path) {
    const QByteArray bytes = StoredBytes(path);
    if (ShowsAsItsBytes(bytes)) {
        return QString::fromUtf8(bytes);
    }
    QString shown;
    qsizetype start = 0;
    while (true) {
        const qsizetype cut = bytes.indexOf(SEPARATOR, start);
        shown +=
            ShownName(QByteArrayView(bytes).sliced(start, (cut < 0 ? bytes.size() : cut) - start));
        if (cut < 0) {
            return shown;
        }
        shown += QLatin1Char(SEPARATOR);
        start = cut + 1;
    }
}

QByteArrayView FileNameBytes(QByteArrayView path) {
    if (path.endsWith(SEPARATOR)) {
        path.chop(1);
    }
    return path.sliced(path.lastIndexOf(SEPARATOR) + 1);
}

QString ShownFileName(const SongPath& path) {
    return ShownName(FileNameBytes(StoredBytes(path)));
}

SongPath WithFinalSeparator(const SongPath& folder) {
    SongPath::string_type text = folder.native();
    if (!text.empty() && text.back() != SongPath::preferred_separator &&
        text.back() != SongPath::value_type('/')) {
        text += SongPath::preferred_separator;
    }
    return SongPath(std::move(text));
}

bool IsOpenablePath(const SongPath& path) {
    return !path.empty() &&
           path.native().find(SongPath::value_type{0}) == SongPath::string_type::npos;
}

std::optional<SongPath> ResolveShownPath(const QString& shown) {
    if (shown.isEmpty() || shown.contains(QChar(0))) {
        return std::nullopt;
    }
    // The root ("/", "C:\") is taken as spelled; each name below it is looked up.
    const SongPath spelledWhole = PathOfText(shown);
    SongPath resolved = spelledWhole.root_path();
    for (const SongPath& part : spelledWhole.relative_path()) {
        if (part.empty()) {
            continue;
        }
        const SongPath spelled = resolved / part;
        if (Exists(spelled)) {
            resolved = spelled;
            continue;
        }
        const std::vector<SongPath> candidates =
            EntriesShownAs(resolved, QString::fromUtf8(StoredBytes(part)));
        if (candidates.size() != 1) {
            return std::nullopt;
        }
        resolved /= candidates.front();
    }
    if (resolved.empty() || !Exists(resolved)) {
        return std::nullopt;
    }
    return resolved;
}

std::optional<SongPath> PathOfShownText(const QString& shown) {
    if (std::optional<SongPath> existing = ResolveShownPath(shown)) {
        return existing;
    }
    if (shown.isEmpty() || shown.contains(QChar::ReplacementCharacter)) {
        return std::nullopt;
    }
    return PathOfText(shown);
}

}  // namespace tunvell
