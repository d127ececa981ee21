#pragma once

#include <QString>

#include "library/song_database.h"
#include "library/song_path.h"

class QListWidget;
class QListWidgetItem;

namespace tunvell {

class PartStatusBar;
class Prompts;

// What part 2 of the main status bar says while the store cannot be read: the
// song list was left as it was.
inline const QString STORE_IN_USE_LIST_KEPT =
    QStringLiteral("歌曲数据库正被其他程序使用，播放列表未更新");

// Rebuilds the song list from the store and writes the count and a notice into
// parts 1 and 2 of the main status bar. A store that exists but cannot be read
// leaves the list as it is and says so in part 2.
void RefreshPlaylist(QListWidget& songList, PartStatusBar& statusBar);

enum class LookupOutcome {
    Found,
    NotFound,         // no record of that name, or no store at all
    StoreUnreadable,  // the store is there but could not be read now
};

struct SongLookup {
    LookupOutcome outcome = LookupOutcome::NotFound;
    SongPath path;  // set when found
};

// The path of the first record, in stored order, whose shown file name equals
// `itemText` exactly; not found for none, for the empty text, and without a
// store. The store is opened afresh on every call, waiting `waitMs` at most
// for another program's lock.
SongLookup LookupSongPath(const QString& databaseName, const QString& itemText,
                          int waitMs = STORE_WAIT_MS);

// A list item whose text shows a path keeps the path's bytes as well, since a
// shown name that is not UTF-8 does not lead back to them. Nothing kept, or an
// empty path for an item whose file could not be told.
void KeepPathInItem(QListWidgetItem& item, const std::optional<SongPath>& path);
std::optional<SongPath> PathKeptInItem(const QListWidgetItem& item);

// The file a temporary item plays: the path recorded when it was added, or
// failing that the one existing file its text shows. Empty when there is none.
SongPath TemporarySongPath(const QListWidget& songList, int index);

// Index of the first item whose text equals `text`, or -1.
int FindListItem(const QListWidget& songList, const QString& text);

// Lets the user pick one MP3 file and appends it as a temporary item.
void AddTemporarySong(QListWidget& songList, Prompts& prompts);

}  // namespace tunvell
