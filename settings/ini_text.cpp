#include "settings/ini_text.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include <QByteArrayView>

namespace tunvell {

namespace {

const QByteArray UTF8_SIGNATURE("\xEF\xBB\xBF");
// The line end of a text that has none yet: what the system's own tools write.
#ifdef _WIN32
const QByteArray DEFAULT_LINE_END("\r\n");
#else
const QByteArray DEFAULT_LINE_END("\n");
#endif

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names are compared as bytes with ASCII letters folded: a legacy-encoded
// name never matches a different one by accident.
bool SameName(QByteArrayView a, QByteArrayView b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

// A value as the Windows profile functions hand it over: one pair of the same
// quotation marks around it ("..." or '...') is dropped, blanks inside kept.
QByteArrayView Unquoted(QByteArrayView value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.sliced(1, value.size() - 2);
    }
    return value;
}

QByteArrayView TrimBlanks(QByteArrayView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin != end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end != begin && IsBlank(text[end - 1])) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

qsizetype IndexOf(QByteArrayView text, char c) {
    const void* found = text.isEmpty() ? nullptr : std::memchr(text.data(), c, text.size());
    return found == nullptr ? -1 : static_cast<const char*>(found) - text.data();
}

struct Line {
    qsizetype begin = 0;
    qsizetype content = 0;  // its first non-blank byte
    qsizetype end = 0;      // where its line end starts
    qsizetype next = 0;     // after its line end
};

// The lines of a text that hold more than blanks. Blank lines matter to no
// reader or writer; they are passed over in one tight loop, so that a file of
// nothing but line ends is walked at memory speed, and long lines are
// searched with memchr, so that one huge line is too.
class LineWalk {
public:
    LineWalk(QByteArrayView text, qsizetype start) : text_(text), start_(start), position_(start) {}

    bool Next(Line& line) {
        const qsizetype size = text_.size();
        qsizetype begin = position_;
        qsizetype content = position_;
        while (content < size && (IsBlank(text_[content]) || IsLineEnd(text_[content]))) {
            if (IsLineEnd(text_[content])) {
                begin = content + 1;
            }
            ++content;
        }
        if (content == size) {
            position_ = size;
            return false;
        }
        const qsizetype end = LineEnd(content);
        qsizetype next = end;
        if (next < size) {
            const bool crlf = text_[next] == '\r' && next + 1 < size && text_[next + 1] == '\n';
            next += crlf ? 2 : 1;
        }
        line = {begin, content, end, next};
        position_ = next;
        return true;
    }

    // Moves on to the next line that starts with '[' after blanks, without
    // looking at the lines before it; false when there is none.
    bool SkipToBracketLine() {
        for (qsizetype from = position_; from < text_.size();) {
            const qsizetype found = IndexOf(text_.sliced(from), '[');
            if (found < 0) {
                break;
            }
            const qsizetype bracket = from + found;
            qsizetype begin = bracket;
            while (begin > start_ && IsBlank(text_[begin - 1])) {
                --begin;
            }
            if (begin == start_ || IsLineEnd(text_[begin - 1])) {
                position_ = begin;
                return true;
            }
            from = bracket + 1;
        }
        position_ = text_.size();
        return false;
    }

private:
    static constexpr qsizetype SHORT_LINE = 64;

    qsizetype LineEnd(qsizetype from) {
        const qsizetype quick = std::min(text_.size(), from + SHORT_LINE);
        for (qsizetype at = from; at < quick; ++at) {
            if (IsLineEnd(text_[at])) {
                return at;
            }
        }
        if (quick == text_.size()) {
            return quick;
        }
        return std::min(Find('\n', quick, nextLf_), Find('\r', quick, nextCr_));
    }

    // The first `c` at or after `from`; the cached answer holds until the walk
    // passes it, so no stretch of the text is searched twice for one character.
    qsizetype Find(char c, qsizetype from, qsizetype& cached) {
        if (cached < from) {
            const qsizetype found = IndexOf(text_.sliced(from), c);
            cached = found < 0 ? text_.size() : from + found;
        }
        return cached;
    }

    QByteArrayView text_;
    qsizetype start_;
    qsizetype position_;
    qsizetype nextLf_ = -1;
    qsizetype nextCr_ = -1;
};

// The name of the section a line opens, given the line from its first
// non-blank byte on; nothing when it opens none.
std::optional<QByteArrayView> SectionName(QByteArrayView content) {
    if (content.isEmpty() || content.front() != '[') {
        return std::nullopt;
    }
    const qsizetype close = IndexOf(content, ']');
    if (close < 0) {
        return std::nullopt;
    }
    const QByteArrayView name = TrimBlanks(content.sliced(1, close - 1));
    return name.isEmpty() ? std::nullopt : std::optional(name);
}

struct KeyLine {
    QByteArrayView name;
    QByteArrayView value;
};

// The key a line of a section holds, given the line from its first non-blank
// byte on; nothing when it holds none.
std::optional<KeyLine> ReadKeyLine(QByteArrayView content) {
    if (content.isEmpty() || content.front() == ';' || content.front() == '#' ||
        content.front() == '[') {
        return std::nullopt;
    }
    const qsizetype equals = IndexOf(content, '=');
    if (equals < 0) {
        return std::nullopt;
    }
    const QByteArrayView name = TrimBlanks(content.first(equals));
    if (name.isEmpty()) {
        return std::nullopt;
    }
    return KeyLine{name, TrimBlanks(content.sliced(equals + 1))};
}

// Where a key stands in a text.
struct KeyPlace {
    // The key's line, when the first section of its name holds it.
    qsizetype lineBegin = -1;
    qsizetype lineEnd = -1;
    QByteArrayView spelling;
    QByteArrayView value;
    // Just after the last non-blank line of that section (its header at
    // least), when the text has the section; and that line's line end.
    qsizetype sectionEnd = -1;
    QByteArrayView sectionLineEnd;

    bool Found() const { return lineBegin >= 0; }
    bool HasSection() const { return sectionEnd >= 0; }
};

qsizetype FirstLineStart(QByteArrayView text) {
    return text.startsWith(UTF8_SIGNATURE) ? UTF8_SIGNATURE.size() : 0;
}

// One pass over the lines finds every key asked.
std::vector<KeyPlace> FindKeys(QByteArrayView text, const std::vector<IniKey>& keys) {
    std::vector<KeyPlace> places(keys.size());
    std::vector<bool> sectionSeen(keys.size(), false);
    std::vector<size_t> inSection;  // the keys whose first section is the current one
    LineWalk walk(text, FirstLineStart(text));
    Line line;
    // Outside the sections asked for only section headers matter, and they
    // are found by their bracket: the text between is not walked line by line.
    while ((!inSection.empty() || walk.SkipToBracketLine()) && walk.Next(line)) {
        const QByteArrayView content = text.sliced(line.content, line.end - line.content);
        if (const std::optional<QByteArrayView> name = SectionName(content)) {
            inSection.clear();
            for (size_t i = 0; i < keys.size(); ++i) {
                if (!sectionSeen[i] && SameName(*name, keys[i].section)) {
                    sectionSeen[i] = true;
                    inSection.push_back(i);
                }
            }
        } else if (inSection.empty()) {
            continue;
        } else if (const std::optional<KeyLine> key = ReadKeyLine(content)) {
            for (size_t i : inSection) {
                KeyPlace& place = places[i];
                if (!place.Found() && SameName(key->name, keys[i].name)) {
                    place.lineBegin = line.begin;
                    place.lineEnd = line.end;
                    place.spelling = key->name;
                    place.value = key->value;
                }
            }
        }
        for (size_t i : inSection) {
            places[i].sectionEnd = line.next;
            places[i].sectionLineEnd = text.sliced(line.end, line.next - line.end);
        }
    }
    return places;
}

std::vector<IniKey> KeysOf(const std::vector<IniEntry>& entries) {
    std::vector<IniKey> keys;
    keys.reserve(entries.size());
    for (const IniEntry& entry : entries) {
        keys.push_back(entry.key);
    }
    return keys;
}

// The text's first line end.
QByteArray FirstLineEnd(QByteArrayView text) {
    const auto found = std::find_if(text.begin(), text.end(), IsLineEnd);
    if (found == text.end()) {
        return DEFAULT_LINE_END;
    }
    const bool crlf = *found == '\r' && found + 1 != text.end() && found[1] == '\n';
    return crlf ? QByteArrayLiteral("\r\n") : QByteArray(1, *found);
}

// The line end the text ends with, or its first one when it ends without.
QByteArray EndingLineEnd(QByteArrayView text) {
    if (text.endsWith("\r\n")) {
        return QByteArrayLiteral("\r\n");
    }
    if (!text.isEmpty() && IsLineEnd(text.back())) {
        return QByteArray(1, text.back());
    }
    return FirstLineEnd(text);
}

QByteArray KeyLineText(QByteArrayView name, const QByteArray& value) {
    return name.toByteArray() + '=' + value;
}

// Bytes [begin, end) of the text become `text`; begin == end inserts.
struct Edit {
    qsizetype begin;
    qsizetype end;
    QByteArray text;
};

// Of entries for the same key the last one counts.
std::vector<IniEntry> LastOfEachKey(const std::vector<IniEntry>& entries) {
    std::vector<IniEntry> kept;
    for (size_t i = 0; i < entries.size(); ++i) {
        const IniKey& key = entries[i].key;
        const bool later = std::any_of(entries.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                       entries.end(), [&key](const IniEntry& other) {
                                           return SameName(other.key.section, key.section) &&
                                                  SameName(other.key.name, key.name);
                                       });
        if (!later) {
            kept.push_back(entries[i]);
        }
    }
    return kept;
}

}  // namespace

std::vector<std::optional<QByteArray>> ReadIniValues(const QByteArray& text,
                                                     const std::vector<IniKey>& keys) {
    std::vector<std::optional<QByteArray>> values;
    values.reserve(keys.size());
    for (const KeyPlace& place : FindKeys(text, keys)) {
        values.push_back(place.Found() ? std::optional(Unquoted(place.value).toByteArray())
                                       : std::nullopt);
    }
    return values;
}

bool WriteIniValues(const QByteArray& text, const std::vector<IniEntry>& requested,
                    const std::function<bool(QByteArrayView)>& write) {
    const std::vector<IniEntry> entries = LastOfEachKey(requested);
    const std::vector<KeyPlace> places = FindKeys(text, KeysOf(entries));
    std::vector<Edit> edits;
    // Anything added after a last line without a line end first gives it one.
    const bool addsAtTheEnd =
        std::any_of(places.begin(), places.end(), [&text](const KeyPlace& place) {
            return !place.Found() && (!place.HasSection() || place.sectionEnd == text.size());
        });
    const bool endsUnbroken = !text.isEmpty() && !IsLineEnd(text.back()) && text != UTF8_SIGNATURE;
    const QByteArray firstLineEnd = FirstLineEnd(text);
    if (addsAtTheEnd && endsUnbroken) {
        edits.push_back({text.size(), text.size(), firstLineEnd});
    }
    const QByteArray lastLineEnd = endsUnbroken ? firstLineEnd : EndingLineEnd(text);

    std::vector<QByteArrayView> newSectionNames;
    std::vector<QByteArray> newSectionTexts;
    for (size_t i = 0; i < entries.size(); ++i) {
        const IniEntry& entry = entries[i];
        const KeyPlace& place = places[i];
        if (place.Found()) {
            edits.push_back(
                {place.lineBegin, place.lineEnd, KeyLineText(place.spelling, entry.value)});
        } else if (place.HasSection()) {
            // Only the text's last line can lack a line end; it has just got one.
            const QByteArray lineEnd =
                place.sectionLineEnd.isEmpty() ? firstLineEnd : place.sectionLineEnd.toByteArray();
            edits.push_back({place.sectionEnd, place.sectionEnd,
                             KeyLineText(entry.key.name, entry.value) + lineEnd});
        } else {
            const auto known = std::find_if(
                newSectionNames.begin(), newSectionNames.end(),
                [&entry](QByteArrayView name) { return SameName(name, entry.key.section); });
            const size_t index = static_cast<size_t>(known - newSectionNames.begin());
            if (known == newSectionNames.end()) {
                newSectionNames.push_back(entry.key.section);
                newSectionTexts.push_back('[' + entry.key.section + ']' + lastLineEnd);
            }
            newSectionTexts[index] += KeyLineText(entry.key.name, entry.value) + lastLineEnd;
        }
    }
    for (QByteArray& section : newSectionTexts) {
        edits.push_back({text.size(), text.size(), std::move(section)});
    }

    // Edits in the order of the text; insertions at one place keep the order
    // in which they were made. No two edits overlap: a key's line and the
    // place after a section's last non-blank line are never the same bytes.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    qsizetype kept = 0;
    for (const Edit& edit : edits) {
        if (!write(QByteArrayView(text).sliced(kept, edit.begin - kept)) || !write(edit.text)) {
            return false;
        }
        kept = edit.end;
    }
    return write(QByteArrayView(text).sliced(kept));
}

QByteArray WriteIniValues(const QByteArray& text, const std::vector<IniEntry>& entries) {
    QByteArray result;
    WriteIniValues(text, entries, [&result](QByteArrayView piece) {
        result += piece;
        return true;
    });
    return result;
}

bool IsWritableIniEntry(const IniEntry& entry) {
    const auto oneLine = [](const QByteArray& text) {
        return !text.contains('\n') && !text.contains('\r') && !text.contains('\0');
    };
    const QByteArray& section = entry.key.section;
    const QByteArray& name = entry.key.name;
    if (!oneLine(section) || !oneLine(name) || !oneLine(entry.value)) {
        return false;
    }
    const auto trimmed = [](const QByteArray& text) { return TrimBlanks(text) == text; };
    if (section.isEmpty() || name.isEmpty() || !trimmed(section) || !trimmed(name) ||
        !trimmed(entry.value) || Unquoted(entry.value) != entry.value || section.contains(']') ||
        name.contains('=')) {
        return false;
    }
    const char first = name.front();
    return first != ';' && first != '#' && first != '[';
}

}  // namespace tunvell
