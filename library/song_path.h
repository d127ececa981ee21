#pragma once

#include <filesystem>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tunvell {

// A song file's path exactly as the file system spells it. On Linux a name is
// any bytes but "/" and NUL, not necessarily text in any encoding, so a path
// travels as this type from the walk to the open and is turned into text only
// for display.
using SongPath = std::filesystem::path;

// The bytes a path is stored as; PathOfStoredBytes gives the same path back.
QByteArray StoredBytes(const SongPath& path);
SongPath PathOfStoredBytes(QByteArrayView bytes);

// The path a text names when its bytes are the text's UTF-8 (what a user types
// or a text-only dialog hands over).
SongPath PathOfText(const QString& text);

// One name (no separator in it) as the user sees it: UTF-8 as it is; otherwise
// the GB18030 reading when the bytes are valid GB18030; otherwise the valid
// UTF-8 runs as text with every other byte shown as "\xNN" and "\" as "\\".
QString ShownName(QByteArrayView name);

// A whole path as the user sees it: each name between separators shown by
// ShownName, so the shown file name of a path is ShownName of its last name.
QString ShownPath(const SongPath& path);

// The last name of a path's stored bytes, where a final separator does not
// count; and that name as the song list shows it.
QByteArrayView FileNameBytes(QByteArrayView path);
QString ShownFileName(const SongPath& path);

// The folder a scan walks: the path with a final separator, so that the names
// found join onto it as they should. A drive typed as "C:" alone names the
// drive's current folder, and names would join as "C:a.mp3"; "C:\" is its root.
SongPath WithFinalSeparator(const SongPath& folder);

// True when a path can be handed to the system at all: not empty, no NUL (the
// system would stop reading at the NUL and open another file).
bool IsOpenablePath(const SongPath& path);

// The existing file or folder whose shown path is `shown`. A name that the
// text's own UTF-8 spells wins; otherwise the one entry of its folder that
// shows as that name (or that a text-only file dialog would have called so).
// Nothing when no entry, or more than one, fits.
std::optional<SongPath> ResolveShownPath(const QString& shown);

// The path a text given by the user or a dialog stands for: the existing one
// ResolveShownPath finds, else the path its UTF-8 spells. Nothing when the text
// holds the replacement character, the mark of bytes a dialog could not read
// and which no text can lead back to.
std::optional<SongPath> PathOfShownText(const QString& shown);

// True when a name shows as its own UTF-8 bytes.
bool ShowsAsItsBytes(QByteArrayView name);

}  // namespace tunvell
