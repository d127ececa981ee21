/*
 * Checks the playlist functions one at a time against a song database file in a fresh program
 * folder for each test. RefreshPlaylist rebuilds a QListWidget and status bar from the store, and
 * LookupSongPath finds a record by file name. FindListItem finds a row by exact text, and
 * AddTemporarySong appends a file chosen through FakePrompts. init replaces the folder, list and
 * status bar before every test, and rows set up the store through PrepareStore. The data tables
 * spell out the matching rules: exact and case-sensitive, first in stored order, with temporary
 * items told apart by TEMPORARY_PREFIX.
 */
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include "core/part_status_bar.h"
#include "library/item_text.h"
#include "library/playlist.h"
#include "library/song_database.h"
#include "tests/fakes/fake_prompts.h"
#include "tests/fakes/native_path.h"
#include "tests/fakes/temp_program_dir.h"
#include "tests/library/store_files.h"

using namespace tunvell;
using namespace tunvell::testing;

namespace {

// How PrepareStore leaves the store file: absent, holding text that is not a store, or written
// with the row's records.
enum class Store { Missing, Garbage, Present };

// 1 + 3995 + 4 = 4000 characters; LONG_PATH.mid(1) drops the leading separator and leaves the
// 3999-character file name.
const QString LONG_PATH =
    NativePath(QStringLiteral("/")) + QString(3995, QLatin1Char('d')) + QStringLiteral(".mp3");

QStringList Items(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) {
        texts.append(list.item(i)->text());
    }
    return texts;
}

// The path a lookup found as the list would show it; "" when none was found.
QString Found(const QString& databaseName, const QString& text) {
    const SongLookup lookup = LookupSongPath(databaseName, text);
    // A NotFound lookup, a missing store and an unusable one all give "", so rows here only tell a
    // hit from no hit.
    return lookup.outcome == LookupOutcome::Found ? ShownPath(lookup.path) : QString();
}

void PrepareStore(const QString& file, Store store, const QStringList& records) {
    // Removing first makes Missing truly absent and keeps an earlier row's file from leaking in;
    // records are used only for Present.
    QFile::remove(file);
    if (store == Store::Garbage) {
        // A line of plain text, so the file exists but is no store.
        QVERIFY(WriteBytes(file, "D:\\music\\a.mp3\r\n"));
    } else if (store == Store::Present) {
        QVERIFY(WriteStore(file, records));
    }
}

}  // namespace

class PlaylistTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void refreshListsEveryRecordByFileName_data();
    void refreshListsEveryRecordByFileName();
    void lookupFindsTheFirstRecordOfThatFileName_data();
    void lookupFindsTheFirstRecordOfThatFileName();
    void everyOperationUsesTheStoreOfTheCurrentDirectory();
    void findListItem_data();
    void findListItem();
    void addTemporarySong_data();
    void addTemporarySong();

private:
    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<QListWidget> list_;
    std::unique_ptr<PartStatusBar> statusBar_;
};

void PlaylistTest::init() {
    // The old directory goes first: it puts back the current directory it found.
    statusBar_.reset();
    list_.reset();
    dir_.reset();
    dir_ = std::make_unique<TempProgramDir>();
    list_ = std::make_unique<QListWidget>();
    statusBar_ = std::make_unique<PartStatusBar>();
    // Three widths give parts 0 to 2; the tests read parts 1 and 2.
    statusBar_->SetPartWidths({118, 80, 320});
}

void PlaylistTest::refreshListsEveryRecordByFileName_data() {
    QTest::addColumn<Store>("store");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");

    // Records sharing a file name each get their own item; nothing is merged.
    QTest::newRow("two songs of one name")
        << Store::Present
        << QStringList{NativePath(QStringLiteral("/a/x.mp3")),
                       NativePath(QStringLiteral("/b/x.mp3"))}
        << QStringList() << QStringList{QStringLiteral("x.mp3"), QStringLiteral("x.mp3")};
    QTest::newRow("store without records")
        << Store::Present << QStringList() << QStringList() << QStringList();
    // Without a store the refresh still empties the list, including items it did not put there.
    QTest::newRow("no store") << Store::Missing << QStringList()
                              << QStringList{QStringLiteral("old.mp3")} << QStringList();
    QTest::newRow("not a store") << Store::Garbage << QStringList() << QStringList()
                                 << QStringList();
    // Temporary items go even though c.mp3 was already listed, and the result follows the store's
    // order c, a, b rather than any sorting.
    QTest::newRow("temporary songs go, stored order stays")
        << Store::Present
        << QStringList{NativePath(QStringLiteral("/m/c.mp3")),
                       NativePath(QStringLiteral("/m/a.mp3")),
                       NativePath(QStringLiteral("/m/b.mp3"))}
        << QStringList{QStringLiteral("c.mp3"),
                       (TEMPORARY_PREFIX + NativePath(QStringLiteral("/t/y.mp3")))}
        << QStringList{QStringLiteral("c.mp3"), QStringLiteral("a.mp3"), QStringLiteral("b.mp3")};
    // An empty record gives an empty item, and a folder record with a trailing separator shows its
    // last name, music. Quotes, %, a line break and the 4000-character path come through
    // unchanged.
    QTest::newRow("awkward paths, one item each")
        << Store::Present
        << QStringList{QString(),
                       NativePath(QStringLiteral("/music/")),
                       NativePath(QStringLiteral("/音乐/晴天.mp3")),
                       NativePath(QStringLiteral("/m/it's \"q\".mp3")),
                       NativePath(QStringLiteral("/m/100%s.mp3")),
                       NativePath(QStringLiteral("/m/two\nlines.mp3")),
                       LONG_PATH}
        << QStringList()
        << QStringList{QString(),
                       QStringLiteral("music"),
                       QStringLiteral("晴天.mp3"),
                       QStringLiteral("it's \"q\".mp3"),
                       QStringLiteral("100%s.mp3"),
                       QStringLiteral("two\nlines.mp3"),
                       LONG_PATH.mid(1)};
}

void PlaylistTest::refreshListsEveryRecordByFileName() {
    QFETCH(Store, store);
    QFETCH(QStringList, records);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    const QString file = dir_->FilePath(SONG_DATABASE_NAME);
    PrepareStore(file, store, records);
    // Taken after PrepareStore, so the last check shows the refresh only reads the store.
    const QByteArray storeBytes = ReadBytes(file);
    list_->addItems(before);
    if (!before.isEmpty()) {
        // Selecting the last row lets the checks below show that the refresh leaves no current row
        // and nothing selected.
        list_->setCurrentRow(before.size() - 1);
    }

    RefreshPlaylist(*list_, *statusBar_);

    QCOMPARE(Items(*list_), after);
    // Part 1 counts the items listed, and part 2 reports the update even when there was no usable
    // store.
    QCOMPARE(statusBar_->PartText(1), QStringLiteral("歌曲：%1 首").arg(after.size()));
    QCOMPARE(statusBar_->PartText(2), QStringLiteral("已经更新播放列表"));
    QCOMPARE(list_->currentRow(), -1);
    QVERIFY(list_->selectedItems().isEmpty());
    QCOMPARE(ReadBytes(file), storeBytes);
}

void PlaylistTest::lookupFindsTheFirstRecordOfThatFileName_data() {
    QTest::addColumn<Store>("store");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");

    // Adds a row with the store present; text is what is looked up and path the expected hit, ""
    // for none.
    const auto present = [](const char* name, const QStringList& records, const QString& text,
                            const QString& path) {
        QTest::newRow(name) << Store::Present << records << text << path;
    };
    const QString a = QStringLiteral("a.mp3");
    // Among equal file names the first in stored order wins.
    present("two songs of one name: the first wins",
            {NativePath(QStringLiteral("/d/x.mp3")), NativePath(QStringLiteral("/e/x.mp3"))},
            QStringLiteral("x.mp3"), NativePath(QStringLiteral("/d/x.mp3")));
    // Matching is on the whole file name, so ba.mp3 is skipped for a.mp3 and the later exact
    // record is found.
    present(
        "a name that only contains the text is passed over",
        {NativePath(QStringLiteral("/music/ba.mp3")), NativePath(QStringLiteral("/music/a.mp3"))},
        a, NativePath(QStringLiteral("/music/a.mp3")));
    present("containing is not enough", {NativePath(QStringLiteral("/music/ba.mp3"))}, a,
            QString());
    // Only the last part of a record counts, so a.mp3 as a folder inside the path does not match.
    present("a folder of that name is not the file", {NativePath(QStringLiteral("/a.mp3/b.mp3"))},
            a, QString());
    present("a longer name that starts with the text",
            {NativePath(QStringLiteral("/m/a.mp3.part"))}, a, QString());
    present("letter case counts", {NativePath(QStringLiteral("/music/a.mp3"))},
            QStringLiteral("A.mp3"), QString());
    // Even records that are empty, or only a separator, do not match an empty text.
    present(
        "the empty text matches nothing",
        {QString(), NativePath(QStringLiteral("/")), NativePath(QStringLiteral("/music/a.mp3"))},
        QString(), QString());
    // A text holding a separator can never equal a file name, so it finds nothing even though the
    // record ends with it.
    present("a text with a separator is no file name", {NativePath(QStringLiteral("/music/a.mp3"))},
            QStringLiteral("music/a.mp3"), QString());
    // A folder record matches by its last name, trailing separator ignored, and the record comes
    // back whole.
    present("a record naming a folder",
            {NativePath(QStringLiteral("/m/x.mp3")), NativePath(QStringLiteral("/music/"))},
            QStringLiteral("music"), NativePath(QStringLiteral("/music/")));
    // _ and % are taken literally, not as wildcards.
    present("no wildcards", {NativePath(QStringLiteral("/m/abc.mp3"))}, QStringLiteral("a_c.mp3"),
            QString());
    present("no pattern characters", {NativePath(QStringLiteral("/m/abc.mp3"))},
            QStringLiteral("%.mp3"), QString());
    present("Chinese", {NativePath(QStringLiteral("/音乐/晴天.mp3"))}, QStringLiteral("晴天.mp3"),
            NativePath(QStringLiteral("/音乐/晴天.mp3")));
    present("quotes", {NativePath(QStringLiteral("/m/it's \"q\".mp3"))},
            QStringLiteral("it's \"q\".mp3"), NativePath(QStringLiteral("/m/it's \"q\".mp3")));
    present("percent", {NativePath(QStringLiteral("/m/100%s.mp3"))}, QStringLiteral("100%s.mp3"),
            NativePath(QStringLiteral("/m/100%s.mp3")));
    // A carriage return and line feed inside a name are kept on both sides of the lookup.
    present("line breaks", {NativePath(QStringLiteral("/m/two\r\nlines.mp3"))},
            QStringLiteral("two\r\nlines.mp3"), NativePath(QStringLiteral("/m/two\r\nlines.mp3")));
    // The 3999-character file name finds LONG_PATH past an earlier, shorter record.
    present("4000 bytes", {NativePath(QStringLiteral("/m/x.mp3")), LONG_PATH}, LONG_PATH.mid(1),
            LONG_PATH);
    present("store without records", {}, a, QString());
    // A missing or unusable store gives no hit rather than failing the test.
    QTest::newRow("no store") << Store::Missing << QStringList() << a << QString();
    QTest::newRow("not a store") << Store::Garbage << QStringList() << a << QString();
}

void PlaylistTest::lookupFindsTheFirstRecordOfThatFileName() {
    QFETCH(Store, store);
    QFETCH(QStringList, records);
    QFETCH(QString, text);
    QFETCH(QString, path);
    // Lookup gets only the database name, so it resolves against the current directory, where
    // PrepareStore wrote in dir_.
    PrepareStore(dir_->FilePath(SONG_DATABASE_NAME), store, records);
    QCOMPARE(Found(SONG_DATABASE_NAME, text), path);
}

// other holds a different store and empty holds none; switching the current directory between them
// shows that each call opens whatever store is there at that moment.
void PlaylistTest::everyOperationUsesTheStoreOfTheCurrentDirectory() {
    QTemporaryDir other;
    QTemporaryDir empty;
    QVERIFY(
        WriteStore(dir_->FilePath(SONG_DATABASE_NAME), {NativePath(QStringLiteral("/a/x.mp3"))}));
    QVERIFY(
        WriteStore(other.filePath(SONG_DATABASE_NAME), {NativePath(QStringLiteral("/b/y.mp3"))}));
    const QString x = QStringLiteral("x.mp3");
    const QString y = QStringLiteral("y.mp3");

    RefreshPlaylist(*list_, *statusBar_);
    QCOMPARE(Items(*list_), QStringList{x});
    QCOMPARE(Found(SONG_DATABASE_NAME, x), NativePath(QStringLiteral("/a/x.mp3")));

    // Nothing is cached: another program's record shows at the next call.
    {
        // Scoped so that this second connection is closed before the lookup below reads the file.
        SongDatabase another;
        QVERIFY(another.Open(dir_->FilePath(SONG_DATABASE_NAME)));
        another.AddRecord(NativePath(QStringLiteral("/c/z.mp3")));
    }
    QCOMPARE(Found(SONG_DATABASE_NAME, QStringLiteral("z.mp3")),
             NativePath(QStringLiteral("/c/z.mp3")));

    // From here relative names resolve inside other, so x from the program folder's store is no
    // longer found.
    QVERIFY(QDir::setCurrent(other.path()));
    QCOMPARE(Found(SONG_DATABASE_NAME, x), QString());
    QCOMPARE(Found(SONG_DATABASE_NAME, y), NativePath(QStringLiteral("/b/y.mp3")));
    RefreshPlaylist(*list_, *statusBar_);
    QCOMPARE(Items(*list_), QStringList{y});

    QVERIFY(QDir::setCurrent(empty.path()));
    QCOMPARE(Found(SONG_DATABASE_NAME, y), QString());
    RefreshPlaylist(*list_, *statusBar_);
    QCOMPARE(list_->count(), 0);
    QCOMPARE(statusBar_->PartText(1), QStringLiteral("歌曲：0 首"));
    // Refreshing with no store creates none.
    QVERIFY(!QFileInfo::exists(empty.filePath(SONG_DATABASE_NAME)));

    // Goes back into the program folder before other and empty are deleted at the end of the
    // function.
    QVERIFY(QDir::setCurrent(dir_->Path()));
}

void PlaylistTest::findListItem_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");

    // A temporary item's text is TEMPORARY_PREFIX followed by the whole path.
    const QString temporary = (TEMPORARY_PREFIX + NativePath(QStringLiteral("/m/a.mp3")));
    QTest::newRow("empty list") << QStringList() << QStringLiteral("a.mp3") << -1;
    // With duplicate texts the lowest row, 1, is returned.
    QTest::newRow("two items of one text: the first")
        << QStringList{QStringLiteral("b.mp3"), QStringLiteral("a.mp3"), QStringLiteral("a.mp3")}
        << QStringLiteral("a.mp3") << 1;
    QTest::newRow("letter case counts")
        << QStringList{QStringLiteral("A.mp3")} << QStringLiteral("a.mp3") << -1;
    // Neither the file name nor the bare path finds a temporary item, only its full text does.
    // This agrees with the same file being added twice in addTemporarySong_data.
    QTest::newRow("temporary item by its file name")
        << QStringList{temporary} << QStringLiteral("a.mp3") << -1;
    QTest::newRow("temporary item by its path")
        << QStringList{temporary} << NativePath(QStringLiteral("/m/a.mp3")) << -1;
    QTest::newRow("temporary item by its whole text")
        << QStringList{QStringLiteral("a.mp3"), temporary} << temporary << 1;
    // An empty text is an ordinary text: it finds the empty item at row 1.
    QTest::newRow("empty text finds an empty item")
        << QStringList{QStringLiteral("a.mp3"), QString()} << QString() << 1;
}

void PlaylistTest::findListItem() {
    QFETCH(QStringList, items);
    QFETCH(QString, text);
    QFETCH(int, index);
    list_->addItems(items);
    QCOMPARE(FindListItem(*list_, text), index);
}

void PlaylistTest::addTemporarySong_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("after");

    // Every row expects one of these two texts or no box at all.
    const QString onlyMp3 = QStringLiteral("只能添加Mp3格式的音乐文件。");
    const QString exists = QStringLiteral("该歌曲已经存在，无须重复添加。");
    const QStringList two{QStringLiteral("b.mp3"), QStringLiteral("c.mp3")};

    // A cancelled dialog changes nothing and shows nothing.
    QTest::newRow("cancelled") << two << true << QString() << QString() << two;
    QTest::newRow("appended as the last item")
        << two << false << NativePath(QStringLiteral("/x/a.mp3")) << QString()
        << (two + QStringList{(TEMPORARY_PREFIX + NativePath(QStringLiteral("/x/a.mp3")))});
    // Only a lower-case .mp3 ending is accepted: .MP3, no extension and .mp3 followed by another
    // extension are all refused.
    QTest::newRow("capital extension")
        << two << false << NativePath(QStringLiteral("/x/song.MP3")) << onlyMp3 << two;
    QTest::newRow("no extension") << two << false << NativePath(QStringLiteral("/x/song"))
                                  << onlyMp3 << two;
    QTest::newRow("other extension after .mp3")
        << two << false << NativePath(QStringLiteral("/x/a.mp3.wav")) << onlyMp3 << two;
    // A listed file name blocks a song from another folder: b.mp3 matches the list item though the
    // paths differ.
    QTest::newRow("database song of that name from another folder")
        << two << false << NativePath(QStringLiteral("/other/b.mp3")) << exists << two;
    // Names compare case-sensitively, so A.mp3 in the list does not block a.mp3.
    QTest::newRow("database song whose name differs in case")
        << QStringList{QStringLiteral("A.mp3")} << false << NativePath(QStringLiteral("/x/a.mp3"))
        << QString()
        << QStringList{QStringLiteral("A.mp3"),
                       (TEMPORARY_PREFIX + NativePath(QStringLiteral("/x/a.mp3")))};
    // The list holds only a temporary item, whose text is not the file name, so the same file is
    // appended a second time.
    QTest::newRow("the same file again")
        << QStringList{(TEMPORARY_PREFIX + NativePath(QStringLiteral("/x/a.mp3")))} << false
        << NativePath(QStringLiteral("/x/a.mp3")) << QString()
        << QStringList{(TEMPORARY_PREFIX + NativePath(QStringLiteral("/x/a.mp3"))),
                       (TEMPORARY_PREFIX + NativePath(QStringLiteral("/x/a.mp3")))};
    QTest::newRow("Chinese path into an empty list")
        << QStringList() << false << NativePath(QStringLiteral("/音乐/晴天.mp3")) << QString()
        << QStringList{(TEMPORARY_PREFIX + NativePath(QStringLiteral("/音乐/晴天.mp3")))};
}

void PlaylistTest::addTemporarySong() {
    QFETCH(QStringList, items);
    QFETCH(bool, cancelled);
    QFETCH(QString, chosen);
    QFETCH(QString, message);
    QFETCH(QStringList, after);
    list_->addItems(items);
    // Row 0 is made current when there are items, so the checks can show that adding leaves the
    // current row and selection where they were.
    const int current = items.isEmpty() ? -1 : 0;
    list_->setCurrentRow(current);
    FakePrompts prompts;
    // nullopt answers the dialog as cancelled; otherwise it answers with the chosen path.
    prompts.files.push_back(cancelled ? std::nullopt : std::optional<QString>(chosen));

    AddTemporarySong(*list_, prompts);

    // Exactly one file dialog, whatever the outcome.
    QCOMPARE(prompts.fileDialogs, 1);
    QCOMPARE(Items(*list_), after);
    QCOMPARE(list_->currentRow(), current);
    QCOMPARE(list_->selectedItems().size(), current == -1 ? 0 : 1);
    if (message.isEmpty()) {
        QVERIFY(prompts.shown.empty());
    } else {
        QCOMPARE(prompts.shown.size(), std::size_t{1});
        QCOMPARE(prompts.shown[0].text, message);
        // Any message comes with this title, no icon and only an OK button.
        QCOMPARE(prompts.shown[0].title, QStringLiteral("提示"));
        QCOMPARE(prompts.shown[0].icon, BoxIcon::None);
        QCOMPARE(prompts.shown[0].buttons, BoxButtons::Ok);
    }
    // Adding a temporary song never creates the store file.
    QVERIFY(!QFileInfo::exists(dir_->FilePath(SONG_DATABASE_NAME)));
}

QTEST_MAIN(PlaylistTest)
#include "test_playlist.moc"
