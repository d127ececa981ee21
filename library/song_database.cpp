#include "library/song_database.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace tunvell {

namespace {

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using DatabasePtr = std::unique_ptr<sqlite3, DatabaseCloser>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

const char* const SELECT_PATHS = "SELECT path FROM songs ORDER BY rowid";
const char* const COUNT_RECORDS = "SELECT count(*) FROM songs";
const char* const INSERT_PATH = "INSERT INTO songs (path) VALUES (?1)";
const char* const CREATE_TABLE = "CREATE TABLE songs (path TEXT NOT NULL)";

StatementPtr Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    return StatementPtr(raw);
}

bool Execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The stored bytes of column 0: a BLOB as it is, anything else as its UTF-8
// text (a NULL as nothing). Valid only until the statement moves on.
QByteArrayView ColumnBytes(sqlite3_stmt* statement) {
    const void* data = sqlite3_column_type(statement, 0) == SQLITE_BLOB
                           ? sqlite3_column_blob(statement, 0)
                           : static_cast<const void*>(sqlite3_column_text(statement, 0));
    const int size = sqlite3_column_bytes(statement, 0);
    return data ? QByteArrayView(static_cast<const char*>(data), size) : QByteArrayView();
}

// Valid UTF-8 goes in as the TEXT other readers of the file expect; any other
// name as a BLOB, the only way its bytes survive.
bool BindPath(sqlite3_stmt* statement, const SongPath& path) {
    const QByteArray bytes = StoredBytes(path);
    const auto size = static_cast<sqlite3_uint64>(bytes.size());
    if (bytes.isValidUtf8()) {
        return sqlite3_bind_text64(statement, 1, bytes.constData(), size, SQLITE_TRANSIENT,
                                   SQLITE_UTF8) == SQLITE_OK;
    }
    return sqlite3_bind_blob64(statement, 1, bytes.constData(), size, SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

// Result codes that say the store is there but could not be read now.
bool IsReadFailure(int code) {
    switch (code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR:
        case SQLITE_NOMEM:
        case SQLITE_CORRUPT:
        case SQLITE_PROTOCOL:
            return true;
        default:
            return false;
    }
}

StoreAccess FailureOf(sqlite3* db) {
    return db && IsReadFailure(sqlite3_extended_errcode(db)) ? StoreAccess::Unreadable
                                                             : StoreAccess::NoStore;
}

// Ok when the open file is one of our stores: a table `songs` whose column
// `path` is declared TEXT. Only reads the file; a file that is not a database
// fails here without being touched.
StoreAccess CheckSongsSchema(sqlite3* db) {
    const char* declaredType = nullptr;
    if (sqlite3_table_column_metadata(db, "main", "songs", "path", &declaredType, nullptr, nullptr,
                                      nullptr, nullptr) != SQLITE_OK) {
        return FailureOf(db);
    }
    return declaredType && qstricmp(declaredType, "TEXT") == 0 ? StoreAccess::Ok
                                                               : StoreAccess::NoStore;
}

// The name as SQLite's own layer reads it: UTF-8 on Windows, which it turns
// into the UTF-16 the system takes (the ANSI code page holds few of the names
// a user may give a folder); the file system's own bytes elsewhere.
QByteArray SqliteFileName(const QString& fileName) {
#ifdef _WIN32
    return QDir::toNativeSeparators(fileName).toUtf8();
#else
    return QFile::encodeName(fileName);
#endif
}

DatabasePtr OpenFile(const QString& fileName, int flags, int* rc = nullptr) {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(SqliteFileName(fileName).constData(), &raw, flags, nullptr);
    DatabasePtr db(raw);
    if (rc != nullptr) {
        *rc = opened;
    }
    if (opened != SQLITE_OK) {
        return nullptr;
    }
    return db;
}

}  // namespace

struct SongDatabase::Impl {
    DatabasePtr db;
    // The record cursor, stepped lazily. Every write resets it, since a running
    // statement may or may not see rows changed under it; the next read steps
    // it again to the same place.
    StatementPtr cursor;
    qint64 position = 0;  // records skipped since Open
    bool positioned = false;
    bool onRecord = false;
    int waitMs = STORE_WAIT_MS;

    void Position() {
        if (positioned) {
            return;
        }
        sqlite3_reset(cursor.get());
        onRecord = sqlite3_step(cursor.get()) == SQLITE_ROW;
        for (qint64 i = 0; onRecord && i < position; ++i) {
            onRecord = sqlite3_step(cursor.get()) == SQLITE_ROW;
        }
        positioned = true;
    }

    void ReleaseCursor() {
        sqlite3_reset(cursor.get());
        positioned = false;
        onRecord = false;
    }
};

SongDatabase::SongDatabase() : impl_(std::make_unique<Impl>()) {}
SongDatabase::~SongDatabase() {
    Close();
}

bool SongDatabase::Open(const QString& fileName) {
    return OpenStore(fileName) == StoreAccess::Ok;
}

StoreAccess SongDatabase::OpenStore(const QString& fileName, int waitMs) {
    Close();
    // Only a regular file can be a store; anything else (a folder, a pipe) is
    // refused before SQLite could block on it or write beside it.
    if (!QFileInfo(fileName).isFile()) {
        return StoreAccess::NoStore;
    }
    int rc = SQLITE_OK;
    DatabasePtr db = OpenFile(fileName, SQLITE_OPEN_READWRITE, &rc);
    if (!db) {
        return IsReadFailure(rc) ? StoreAccess::Unreadable : StoreAccess::NoStore;
    }
    if (sqlite3_db_readonly(db.get(), "main") != 0) {
        return StoreAccess::NoStore;
    }
    sqlite3_busy_timeout(db.get(), waitMs);
    // The schema is the first thing read: a lock held elsewhere shows here.
    if (const StoreAccess schema = CheckSongsSchema(db.get()); schema != StoreAccess::Ok) {
        return schema;
    }
    StatementPtr cursor = Prepare(db.get(), SELECT_PATHS);
    if (!cursor || !Execute(db.get(), "PRAGMA synchronous = FULL")) {
        return FailureOf(db.get());
    }
    impl_->db = std::move(db);
    impl_->cursor = std::move(cursor);
    impl_->position = 0;
    impl_->positioned = false;
    impl_->onRecord = false;
    impl_->waitMs = waitMs;
    return StoreAccess::Ok;
}

bool SongDatabase::IsOpen() const {
    return impl_->db != nullptr;
}

int SongDatabase::RecordCount() {
    if (!IsOpen()) {
        return 0;
    }
    const StatementPtr count = Prepare(impl_->db.get(), COUNT_RECORDS);
    if (!count || sqlite3_step(count.get()) != SQLITE_ROW) {
        return 0;
    }
    const sqlite3_int64 records = sqlite3_column_int64(count.get(), 0);
    return static_cast<int>(std::min<sqlite3_int64>(records, std::numeric_limits<int>::max()));
}

SongPath SongDatabase::ReadPath() {
    if (!IsOpen()) {
        return {};
    }
    impl_->Position();
    return impl_->onRecord ? PathOfStoredBytes(ColumnBytes(impl_->cursor.get())) : SongPath();
}

void SongDatabase::Skip() {
    if (!IsOpen()) {
        return;
    }
    if (!impl_->positioned) {
        ++impl_->position;
        return;
    }
    if (impl_->onRecord) {
        ++impl_->position;
        impl_->onRecord = sqlite3_step(impl_->cursor.get()) == SQLITE_ROW;
    }
}

void SongDatabase::AddRecord(const SongPath& path) {
    if (!IsOpen()) {
        return;
    }
    impl_->ReleaseCursor();
    const StatementPtr insert = Prepare(impl_->db.get(), INSERT_PATH);
    if (insert && BindPath(insert.get(), path)) {
        // An autocommit insert: with synchronous FULL it is on disk when step returns.
        sqlite3_step(insert.get());
    }
}

int SongDatabase::AddRecords(const QStringList& paths) {
    std::vector<SongPath> songs;
    songs.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths) {
        songs.push_back(PathOfText(path));
    }
    return AddRecords(songs);
}

int SongDatabase::AddRecords(const std::vector<SongPath>& paths) {
    if (!IsOpen() || paths.empty()) {
        return 0;
    }
    impl_->ReleaseCursor();
    sqlite3* db = impl_->db.get();
    if (!Execute(db, "BEGIN IMMEDIATE")) {
        return 0;
    }
    const StatementPtr insert = Prepare(db, INSERT_PATH);
    bool stored = insert != nullptr;
    for (std::size_t i = 0; stored && i < paths.size(); ++i) {
        stored = BindPath(insert.get(), paths[i]) && sqlite3_step(insert.get()) == SQLITE_DONE;
        sqlite3_reset(insert.get());
    }
    if (stored && Execute(db, "COMMIT")) {
        return static_cast<int>(
            std::min<std::size_t>(paths.size(), std::numeric_limits<int>::max()));
    }
    Execute(db, "ROLLBACK");
    return 0;
}

bool SongDatabase::Clear() {
    if (!IsOpen()) {
        return false;
    }
    impl_->ReleaseCursor();
    sqlite3* db = impl_->db.get();
    // A lock held elsewhere fails at once: the caller decides whether to retry.
    sqlite3_busy_timeout(db, 0);
    bool cleared = Execute(db, "BEGIN IMMEDIATE");
    if (cleared) {
        cleared = Execute(db, "DELETE FROM songs") && Execute(db, "COMMIT");
        if (!cleared) {
            Execute(db, "ROLLBACK");
        }
    }
    sqlite3_busy_timeout(db, impl_->waitMs);
    return cleared;
}

void SongDatabase::Close() {
    impl_->cursor.reset();
    impl_->db.reset();
    impl_->position = 0;
    impl_->positioned = false;
    impl_->onRecord = false;
}

StoreAccess SongDatabase::VisitPaths(const std::function<bool(QByteArrayView)>& visit) {
    if (!IsOpen()) {
        return StoreAccess::NoStore;
    }
    const StatementPtr select = Prepare(impl_->db.get(), SELECT_PATHS);
    if (!select) {
        return FailureOf(impl_->db.get());
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        if (!visit(ColumnBytes(select.get()))) {
            return StoreAccess::Ok;
        }
    }
    return rc == SQLITE_DONE ? StoreAccess::Ok : StoreAccess::Unreadable;
}

StoreAccess SongDatabase::ReadAllPaths(std::vector<SongPath>& paths) {
    paths.clear();
    const StoreAccess access = VisitPaths([&paths](QByteArrayView bytes) {
        paths.push_back(PathOfStoredBytes(bytes));
        return true;
    });
    // A read cut short (a lock, a damaged page) gives nothing rather than a part.
    if (access != StoreAccess::Ok) {
        paths.clear();
    }
    return access;
}

bool SongDatabase::CreateEmpty(const QString& fileName) {
    // NewOnly is the guard against ever touching a file that is already there,
    // a user's store above all.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return false;
    }
    file.close();
    bool created = false;
    {
        const DatabasePtr db = OpenFile(fileName, SQLITE_OPEN_READWRITE);
        created = db && Execute(db.get(), CREATE_TABLE);
    }
    if (!created) {
        QFile::remove(fileName);
    }
    return created;
}

}  // namespace tunvell
