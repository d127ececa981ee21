#include "settings/ini_text.h"

#include <algorithm>
#include <cstring>

#include <QByteArrayView>

namespace tunvell {

namespace {

const QByteArray UTF8_SIGNATURE("\xEF\xBB\xBF");
const QByteArray DEFAULT_LINE_END("\n");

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
    qsizetype end = 0;   // where its line end starts
    qsizetype next = 0;  // after its line end
};

// The lines of a text, found with memchr so that a file of one huge line, of
// millions of short ones or of binary garbage is walked at memory speed.
class LineWalk {
public:
    LineWalk(QByteArrayView text, qsizetype start) : text_(text), position_(start) {}

    bool Next(Line& line) {
        if (position_ >= text_.size()) {
            return false;
        }
        const qsizetype end = std::min(Find('\n', nextLf_), Find('\r', nextCr_));
        qsizetype next = end;
        if (next < text_.size()) {
            const bool crlf =
                text_[next] == '\r' && next + 1 < text_.size() && text_[next + 1] == '\n';
            next += crlf ? 2 : 1;
        }
        line = {position_, end, next};
        position_ = next;
        return true;
    }

private:
    // The first `c` at or after the position; the cached answer holds until
    // the walk passes it, so each byte is searched once for each character.
    qsizetype Find(char c, qsizetype& cached) {
        if (cached < position_) {
            const qsizetype found = IndexOf(text_.sliced(position_), c);
            cached = found < 0 ? text_.size() : position_ + found;
        }
        return cached;
    }

    QByteArrayView text_;
    qsizetype position_;
    qsizetype nextLf_ = -1;
    qsizetype nextCr_ = -1;
};

// A line as the reader understands it, once it is known to open a section or
// to be read as a key (lines of no interest are not looked at further).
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
    while (walk.Next(line)) {
        const QByteArrayView whole = text.sliced(line.begin, line.end - line.begin);
        qsizetype first = 0;
        while (first != whole.size() && IsBlank(whole[first])) {
            ++first;
        }
        const QByteArrayView content = whole.sliced(first);
        if (content.isEmpty()) {
            continue;  // a blank line belongs to no section's end
        }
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

// The line end of the text's first line that has one.
QByteArray FirstLineEnd(QByteArrayView text) {
    Line line;
    LineWalk walk(text, 0);
    while (walk.Next(line)) {
        if (line.next != line.end) {
            return text.sliced(line.end, line.next - line.end).toByteArray();
        }
    }
    return DEFAULT_LINE_END;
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

struct Insertion {
    qsizetype at;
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
        values.push_back(place.Found() ? std::optional(place.value.toByteArray()) : std::nullopt);
    }
    return values;
}

QByteArray WriteIniValues(const QByteArray& original, const std::vector<IniEntry>& requested) {
    const std::vector<IniEntry> entries = LastOfEachKey(requested);
    QByteArray text = original;
    std::vector<KeyPlace> places = FindKeys(text, KeysOf(entries));
    // Anything added after a last line without a line end first gives it one.
    const bool addsAtTheEnd =
        std::any_of(places.begin(), places.end(), [&text](const KeyPlace& place) {
            return !place.Found() && (!place.HasSection() || place.sectionEnd == text.size());
        });
    if (addsAtTheEnd && !text.isEmpty() && !IsLineEnd(text.back()) && !(text == UTF8_SIGNATURE)) {
        text += FirstLineEnd(text);
        places = FindKeys(text, KeysOf(entries));
    }
    const QByteArray lastLineEnd = EndingLineEnd(text);

    std::vector<Insertion> edits;  // a replaced line is an insertion over its old text
    std::vector<qsizetype> replacedEnds;
    std::vector<QByteArrayView> newSectionNames;
    std::vector<QByteArray> newSectionTexts;
    for (size_t i = 0; i < entries.size(); ++i) {
        const IniEntry& entry = entries[i];
        const KeyPlace& place = places[i];
        if (place.Found()) {
            edits.push_back({place.lineBegin, KeyLineText(place.spelling, entry.value)});
            replacedEnds.push_back(place.lineEnd);
        } else if (place.HasSection()) {
            edits.push_back({place.sectionEnd, KeyLineText(entry.key.name, entry.value) +
                                                   place.sectionLineEnd.toByteArray()});
            replacedEnds.push_back(place.sectionEnd);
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

    // Edits in the order of the text; insertions at one place keep the order
    // of their entries.
    std::vector<size_t> order(edits.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&edits](size_t a, size_t b) { return edits[a].at < edits[b].at; });
    QByteArray result;
    qsizetype added = 0;
    for (const Insertion& edit : edits) {
        added += edit.text.size();
    }
    for (const QByteArray& section : newSectionTexts) {
        added += section.size();
    }
    result.reserve(text.size() + added);
    qsizetype copied = 0;
    for (size_t i : order) {
        result.append(text.constData() + copied, edits[i].at - copied);
        result += edits[i].text;
        copied = replacedEnds[i];
    }
    result.append(text.constData() + copied, text.size() - copied);
    for (const QByteArray& section : newSectionTexts) {
        result += section;
    }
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
        !trimmed(entry.value) || section.contains(']') || name.contains('=')) {
        return false;
    }
    const char first = name.front();
    return first != ';' && first != '#' && first != '[';
}

}  // namespace tunvell
