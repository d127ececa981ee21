// Song files whose names are not UTF-8 (or not text at all), each taken the
// whole way: walked, imported, listed, looked up and opened, also picked as a
// temporary song.

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/part_status_bar.h"
#include "library/item_text.h"
#include "library/playlist.h"
#include "library/song_database.h"
#include "library/song_path.h"
#include "playback/engine/mpg123_decoder.h"
#include "tests/scan/folder_tree.h"
#include "tests/scan/scan_fixture.h"

using namespace tunvell;
using namespace tunvell::testing;

namespace {

// The status bar's part 2 shows this prefix followed by the song's shown name while it plays.
const QString PLAYING_PREFIX = QStringLiteral("当前播放 ");
// The prompt text for a file that fails to open; tests count these boxes to prove no other file
// was opened instead.
const QString OPEN_FAILED = QStringLiteral("打开文件失败！");

// A short real mp3 from the folder named in TUNVELL_FIXTURES, copied under each odd name so the
// real decoder can open it.
QString FixtureSong() {
    return QDir(qEnvironmentVariable("TUNVELL_FIXTURES")).filePath(QStringLiteral("tone_440.mp3"));
}

// Each stored record's type and bytes, read with SQLite directly.
struct StoredRecord {
    QByteArray type;
    QByteArray bytes;
};
// Reads the songs table with SQLite directly, so the test sees each record's stored type (text or
// blob) as well as its exact bytes. A store that fails to open or prepare yields an empty list;
// finalize and close accept the null handles left in that case.
QList<StoredRecord> StoredRecords(const QString& storeFile) {
    QList<StoredRecord> records;
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(storeFile).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT typeof(path), path FROM songs ORDER BY rowid", -1, &select,
                           nullptr) == SQLITE_OK) {
        while (sqlite3_step(select) == SQLITE_ROW) {
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            const auto* data = static_cast<const char*>(sqlite3_column_blob(select, 1));
            // The blob is copied with its column byte count, so embedded NUL bytes are kept.
            records.append({QByteArray(type), QByteArray(data, sqlite3_column_bytes(select, 1))});
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return records;
}

// True when the last file the player opened is `song`, by its bytes.
bool Opened(FakeAudioOutput& audio, const SongPath& song) {
    // Only the latest StreamCreateFile call counts, compared with the song's native path string;
    // the call log is then cleared so the next check sees only later opens.
    const auto last = std::find_if(audio.calls.rbegin(), audio.calls.rend(), [](const auto& call) {
        return call.rfind("StreamCreateFile(", 0) == 0;
    });
    const bool opened =
        last != audio.calls.rend() && *last == "StreamCreateFile(" + song.string() + ")";
    audio.calls.clear();
    return opened;
}

// Names Qt cannot remove: the test removes its own tree.
struct RemovedAtEnd {
    SongPath path;
    // remove_all with an error_code reports failure through it instead of throwing, so cleanup in
    // the destructor cannot end the test abnormally.
    ~RemovedAtEnd() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

QByteArray Bytes(const SongPath& path) {
    return StoredBytes(path);
}

// Every byte value from first to last except '/', which cannot be part of a single name;
// Range(0x01, 0x7F) thus holds 126 bytes.
QByteArray Range(int first, int last) {
    QByteArray bytes;
    for (int byte = first; byte <= last; ++byte) {
        if (byte != '/') {
            bytes.append(static_cast<char>(byte));
        }
    }
    return bytes;
}

}  // namespace

class LegacyNamesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyNameGoesFromTheWalkToTheOpen_data();
    void everyNameGoesFromTheWalkToTheOpen();
    void aPickedFileThatNoSingleNameFitsNeverOpensAnother();
    void garbageRecordsAreListedAndNeverOpenAnotherFile();
};

// Each row gives the raw name bytes, the text the program shows for them, and the SQLite type
// their stored record must have: text for valid UTF-8, blob otherwise.
void LegacyNamesTest::everyNameGoesFromTheWalkToTheOpen_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("type");

    const QByteArray text("text");
    const QByteArray blob("blob");
    QString highBytes;
    // Expected shown form of the all-high-bytes name: each byte as a backslash, 'x' and two
    // upper-case hex digits, so 0xE9 becomes \xE9.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        highBytes += QStringLiteral("\\x") + QString::number(byte, 16).toUpper();
    }
    QTest::newRow("UTF-8 Chinese")
        << QStringLiteral("晴天").toUtf8() << QStringLiteral("晴天") << text;
    QTest::newRow("GBK") << QByteArray("\xC0\xCF\xB8\xE8") << QStringLiteral("老歌") << blob;
    // Shift-JIS "うた" is valid GB18030 too, and is read as such.
    QTest::newRow("Shift-JIS") << QByteArray("\x82\xA4\x82\xBD") << QStringLiteral("偆偨") << blob;
    // A byte that forms no character is shown escaped, and a backslash already in the name is
    // doubled so that escapes stay unambiguous.
    QTest::newRow("Latin-1") << QByteArray("caf\xE9") << QStringLiteral("caf\\xE9") << blob;
    QTest::newRow("Latin-1 with a backslash")
        << QByteArray("a\\b\xE9") << QStringLiteral("a\\\\b\\xE9") << blob;
    QTest::newRow("every high byte") << Range(0x80, 0xFF) << highBytes << blob;
    QTest::newRow("every low byte")
        << Range(0x01, 0x7F) << QString::fromLatin1(Range(0x01, 0x7F)) << text;
    QTest::newRow("newline") << QByteArray("two\nlines") << QStringLiteral("two\nlines") << text;
}

void LegacyNamesTest::everyNameGoesFromTheWalkToTheOpen() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QFETCH(QByteArray, type);

    // A folder of that name holding a song of that name.
    const FolderTree tree;
    // Both the folder and the song inside it carry the raw name, so two steps of the path hold the
    // odd bytes.
    const SongPath folder = PathOfText(tree.Root()) / PathOfStoredBytes(name);
    const SongPath song = folder / PathOfStoredBytes(name + ".mp3");
    // Declared after the paths and before any check, so the tree is removed even when a QVERIFY
    // below returns early.
    const RemovedAtEnd removed{folder};
    std::error_code error;
    QVERIFY(std::filesystem::create_directory(folder, error));
    QVERIFY(std::filesystem::copy_file(PathOfText(FixtureSong()), song, error));
    const QString shownSong = shown + QStringLiteral(".mp3");
    const QString shownPath = tree.Root() + QLatin1Char('/') + shown + QLatin1Char('/') + shownSong;

    ScanFixture f;
    QListWidget& songList = *f.main.Controls().列表框歌曲;
    Transport& player = f.main.Player();
    f.main.audio.AddFile(QString::fromStdString(song.string()));

    // Picked in a file dialog that hands over text only (Qt's reading of the name).
    f.main.prompts.files.push_back(QFile::decodeName(Bytes(song)));
    // The temporary entry must show the program's readable form, not Qt's decoding, and playing it
    // must open the real bytes.
    AddTemporarySong(songList, f.main.prompts);
    QCOMPARE(f.MainList(), QStringList{TEMPORARY_PREFIX + shownPath});
    songList.setCurrentRow(0);
    player.PlaySelectedSong();
    QVERIFY(Opened(f.main.audio, song));
    QCOMPARE(f.main.Controls().透明标签当前播放->text(), shownPath);
    // Emptied so the list filled from the store below holds only the imported song.
    songList.clear();

    // The folder itself chosen in a folder dialog that hands over text only.
    f.main.prompts.folders.push_back(QFile::decodeName(Bytes(folder)));
    // Browsing puts the folder's shown text in the edit box; scanning then lists the song by its
    // shown path.
    f.Ui().按钮浏览->click();
    QCOMPARE(f.Ui().编辑框1->text(), tree.Root() + QLatin1Char('/') + shown);
    f.Ui().按钮扫描->click();
    QCOMPARE(f.ScanList(), QStringList{shownPath});
    // Import is called directly; the store then holds one record with the file's true bytes and
    // the type expected for the row.
    f.window->ImportScanList();
    const QList<StoredRecord> records = StoredRecords(f.StoreFile());
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].bytes, Bytes(song));
    QCOMPARE(records[0].type, type);

    // Reloaded from the store, the list shows only the file name, and FindListItem finds it again
    // at row 0.
    RefreshPlaylist(songList, *f.main.Controls().状态条1);
    QCOMPARE(f.MainList(), QStringList{shownSong});
    QCOMPARE(FindListItem(songList, shownSong), 0);

    // Looking the shown name up in the store gives back the original bytes, which the real mpg123
    // decoder can open.
    const SongLookup lookup = LookupSongPath(SONG_DATABASE_NAME, shownSong);
    QCOMPARE(lookup.outcome, LookupOutcome::Found);
    QCOMPARE(Bytes(lookup.path), Bytes(song));
    QVERIFY(engine::Mpg123Decoder::Open(lookup.path) != nullptr);

    // Double-clicked: the real bytes are opened, the shown name is shown.
    songList.setCurrentRow(0);
    // Playing from the list opens the real bytes; the label shows SongTitle of the shown name, and
    // the status shows PLAYING_PREFIX with the shown name, without .mp3.
    player.PlaySelectedSong();
    QVERIFY(Opened(f.main.audio, song));
    QCOMPARE(f.main.Controls().透明标签当前播放->text(), SongTitle(shownSong));
    QCOMPARE(f.main.Controls().状态条1->PartText(2), PLAYING_PREFIX + shown);
    // No open-failure box may have come up anywhere along the way.
    for (const FakePrompts::Shown& box : f.main.prompts.shown) {
        QVERIFY2(box.text != OPEN_FAILED, qPrintable(box.text));
    }
    QCOMPARE(f.MainList(), QStringList{shownSong});
}

// The two names differ in one byte that text-only decoding turns into the same replacement
// character, so the picked text fits both files; the player must open neither and show OPEN_FAILED
// once.
void LegacyNamesTest::aPickedFileThatNoSingleNameFitsNeverOpensAnother() {
    // Two Latin-1 names that a text-only dialog reads alike.
    const FolderTree tree;
    const SongPath folder = PathOfText(tree.Root());
    const RemovedAtEnd removedE9{folder / "\xE9.mp3"};
    const RemovedAtEnd removedE8{folder / "\xE8.mp3"};
    std::error_code error;
    for (const char* name : {"\xE9.mp3", "\xE8.mp3"}) {
        QVERIFY(std::filesystem::copy_file(PathOfText(FixtureSong()), folder / name, error));
    }
    MainWindowFixture f;
    QListWidget& songList = *f.Controls().列表框歌曲;
    f.audio.AddFile(QString::fromStdString((folder / "\xE9.mp3").string()));
    f.audio.AddFile(QString::fromStdString((folder / "\xE8.mp3").string()));
    const QString picked = QFile::decodeName(Bytes(folder / "\xE9.mp3"));
    // Confirms the picked text really lost the byte before it is handed over.
    QVERIFY(picked.contains(QChar::ReplacementCharacter));
    f.prompts.files.push_back(picked);
    AddTemporarySong(songList, f.prompts);
    QCOMPARE(songList.count(), 1);
    songList.setCurrentRow(0);
    f.Player().PlaySelectedSong();
    // A zero handle shows that no stream became current.
    QCOMPARE(f.state.currentStream, StreamHandle{0});
    QCOMPARE(f.prompts.shown.size(), 1u);
    QCOMPARE(f.prompts.shown[0].text, OPEN_FAILED);
}

// Records written straight into the store: a name with an embedded NUL, only NULs, empty, a lone
// '/', 100000 bytes of 0xFF, and every byte except NUL and '/'. Each must be listed; each with
// non-empty text must be found again by it and must open nothing, real.mp3 included.
void LegacyNamesTest::garbageRecordsAreListedAndNeverOpenAnotherFile() {
    MainWindowFixture f;
    const FolderTree tree({QStringLiteral("real.mp3")});
    const QByteArray real = QFile::encodeName(tree.Path(QStringLiteral("real.mp3")));
    f.audio.AddFile(QString::fromUtf8(real));
    QByteArray huge(100000, '\xFF');
    const QList<QByteArray> blobs = {
        real + QByteArray("\0.mp3", 5),  // the system would stop at the NUL: real.mp3
        QByteArray("\0\0\0", 3),        QByteArray(), QByteArray("/"), huge, Range(0x01, 0xFF),
    };
    // Writing an empty store first gives the raw inserts below a songs table to go into.
    QVERIFY(WriteStore(f.dir.FilePath(SONG_DATABASE_NAME), {}));
    {
        sqlite3* db = nullptr;
        sqlite3_stmt* insert = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(f.dir.FilePath(SONG_DATABASE_NAME)).constData(),
                                 &db, SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_prepare_v2(db, "INSERT INTO songs VALUES (?1)", -1, &insert, nullptr),
                 SQLITE_OK);
        for (const QByteArray& blob : blobs) {
            // SQLITE_TRANSIENT makes SQLite copy the bytes before the loop moves on; the reset
            // lets the one prepared statement run again.
            sqlite3_bind_blob(insert, 1, blob.constData(), static_cast<int>(blob.size()),
                              SQLITE_TRANSIENT);
            QCOMPARE(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    QListWidget& songList = *f.Controls().列表框歌曲;
    RefreshPlaylist(songList, *f.Controls().状态条1);
    QCOMPARE(songList.count(), blobs.size());
    // The embedded NUL is shown escaped as \x00, so the listed name cannot be taken for real.mp3.
    QCOMPARE(songList.item(0)->text(), QStringLiteral("real.mp3\\x00.mp3"));

    // Every listed garbage name is found again; none plays another file.
    for (int row = 0; row < songList.count(); ++row) {
        const QString text = songList.item(row)->text();
        // Rows with empty text are not looked up or played.
        if (text.isEmpty()) {
            continue;
        }
        const SongLookup lookup = LookupSongPath(SONG_DATABASE_NAME, text);
        QVERIFY2(lookup.outcome == LookupOutcome::Found, qPrintable(text.left(40)));
        songList.setCurrentRow(row);
        f.prompts.shown.clear();
        f.Player().PlaySelectedSong();
        // Every played row fails with exactly one OPEN_FAILED box and no current stream, even the
        // one whose bytes before the NUL name the registered real.mp3.
        QCOMPARE(f.state.currentStream, StreamHandle{0});
        QCOMPARE(f.prompts.shown.size(), 1u);
        QCOMPARE(f.prompts.shown[0].text, OPEN_FAILED);
    }
    // Failed opens remove no entries from the list.
    QCOMPARE(songList.count(), blobs.size());
}

QTEST_MAIN(LegacyNamesTest)
#include "legacy_names_test.moc"
