#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>

namespace tunvell {

// A key of an INI text: its section and its name, both matched without regard
// to ASCII letter case.
struct IniKey {
    QByteArray section;
    QByteArray name;
};

struct IniEntry {
    IniKey key;
    QByteArray value;
};

// INI texts are read and edited line by line, as the Windows profile functions
// do, so that a file edited by hand keeps every byte no write is about:
// - "\r\n", "\n" and a lone "\r" each end a line, and each line keeps its own;
//   a UTF-8 signature before the first line is kept and otherwise ignored;
// - a line whose first non-blank character is '[' and that closes with ']'
//   around a non-blank name opens a section (whatever follows ']' is ignored);
// - inside a section, a line whose first non-blank character is none of ';',
//   '#' and '[' and that holds '=' after a non-blank name is a key; its name
//   and value are the texts before and after the first '=' without blanks
//   around them, and a value read loses one pair of enclosing quotation
//   marks ("..." or '...');
// - every other line (blank, comment, or understood as neither) is nobody's
//   key and is never changed.
// Of sections with the same name only the first counts, and in it only the
// first key of a name; the others are kept as they are. Reading and writing
// share this one reading of the lines, so they agree on which line a key is.

// The value of each key, in order; nullopt for a key the text does not hold.
// One pass over the text, however many keys are asked.
std::vector<std::optional<QByteArray>> ReadIniValues(const QByteArray& text,
                                                     const std::vector<IniKey>& keys);

// The text with each entry's key set to its value, in one pass:
// - a key the text holds: its line becomes "name=value", the name spelled as
//   the text spells it;
// - a missing key of a present section: a new line after the last non-blank
//   line of that section;
// - a missing section: added at the end of the text with its keys, in the
//   order of the entries.
// New lines end as the line before them does (or as the text's first line
// does, or as the system's own tools end lines: "\r\n" on Windows, "\n"
// elsewhere); a last line without a line end gets one before anything is
// added after it. Names and values must be writable (see IsWritableIniEntry).
QByteArray WriteIniValues(const QByteArray& text, const std::vector<IniEntry>& entries);
// The same text handed to `write` piece by piece, without a copy of the whole;
// false as soon as `write` is.
bool WriteIniValues(const QByteArray& text, const std::vector<IniEntry>& entries,
                    const std::function<bool(QByteArrayView)>& write);

// Whether an entry reads back as written: one line each, no blanks around
// the names or the value, no quotation marks around the value, no ']' in the
// section, no '=' in the key, and a key that does not read as a comment or a
// section.
bool IsWritableIniEntry(const IniEntry& entry);

}  // namespace tunvell
