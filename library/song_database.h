#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include "library/song_path.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tunvell {

// The file name of the song store, opened relative to the current directory.
inline const QString SONG_DATABASE_NAME = QStringLiteral("name.edb");

// How an attempt to read the store ended. A missing file or one that is not a
// store holds no songs; a store that could not be read (held by another
// program beyond the wait, an I/O error, damage) may well hold them, so its
// songs must not be taken for missing.
enum class StoreAccess { Ok, NoStore, Unreadable };

// How long an operation waits for another process's lock before it gives up;
// the user interface is blocked meanwhile, so keep it short.
inline constexpr int STORE_WAIT_MS = 1000;

// The song store: an SQLite file with one table `songs (path TEXT NOT NULL)`,
// records in rowid order. A path that is valid UTF-8 is stored as TEXT; any
// other path as a BLOB of its bytes in the same column, so that every name the
// file system holds comes back exactly. A store is open only inside one
// operation of the caller; it never creates the file and never alters a file
// that is not such a store.
class SongDatabase {
public:
    SongDatabase();
    ~SongDatabase();
    SongDatabase(const SongDatabase&) = delete;
    SongDatabase& operator=(const SongDatabase&) = delete;

    // Opens for reading and writing and positions at the first record; false when
    // the file is missing, not such a store, read-only or cannot be opened.
    bool Open(const QString& fileName);
    // The same, telling a file without a store from a store that cannot be
    // read, and waiting `waitMs` at most for each lock held elsewhere.
    StoreAccess OpenStore(const QString& fileName, int waitMs = STORE_WAIT_MS);
    bool IsOpen() const;
    int RecordCount();                     // 0 when no store is open
    SongPath ReadPath();                   // field 1 of the current record; empty past the end
    void Skip();                           // moves to the next record
    void AddRecord(const SongPath& path);  // durable when it returns; nothing when closed
    void AddRecord(const QString& path) { AddRecord(PathOfText(path)); }
    bool Clear();  // false when closed, locked or not writable
    void Close();  // nothing when none is open

    // Hands the stored bytes of every path, in stored order and regardless of
    // the cursor, to `visit` until it returns false. Unreadable when the read
    // was cut short; NoStore when closed.
    StoreAccess VisitPaths(const std::function<bool(QByteArrayView)>& visit);
    // Every path in stored order; empty unless the whole read succeeded.
    StoreAccess ReadAllPaths(std::vector<SongPath>& paths);
    // Appends all paths in one transaction, durable when it returns: either all
    // are stored (returns their count) or none is (returns 0). 0 when closed.
    int AddRecords(const std::vector<SongPath>& paths);
    int AddRecords(const QStringList& paths);

    // Creates an empty store at fileName when no file is there; false when it
    // cannot. Never touches an existing file.
    static bool CreateEmpty(const QString& fileName);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tunvell
