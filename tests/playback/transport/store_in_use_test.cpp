// While another program holds the song store, nothing is taken for missing:
// a double-click, a tick of either advance, a refresh and the start-up each
// say the store is in use, keep every song, and work again once it is free.

#include <QtTest>

#include "library/playlist.h"
#include "library/song_database.h"
#include "playback/transport_texts.h"
#include "tests/library/other_process.h"
#include "tests/playback/transport/transport_harness.h"

using namespace tunvell;
using namespace tunvell::testing;

namespace {

// Item texts that a refresh from the library written by AddLibrary yields, as refreshKeepsTheList
// checks at the end; each test compares the list with them to show that no song was dropped while
// the store was held.
const QStringList SONGS = {QStringLiteral("a.mp3"), QStringLiteral("b.mp3")};

// Writes a store that lists both songs under /db and makes both files openable in the fake audio,
// so the same items resolve and play once the lock is released.
void AddLibrary(TransportHarness& h) {
    h.f.WriteSongDatabase({QStringLiteral("/db/a.mp3"), QStringLiteral("/db/b.mp3")});
    h.f.audio.AddFile(QStringLiteral("/db/a.mp3"));
    h.f.audio.AddFile(QStringLiteral("/db/b.mp3"));
}

// Another process holding the store in a write transaction that readers
// cannot wait out.
std::unique_ptr<LockHolder> HoldStore(TransportHarness& h) {
    // Takes an exclusive lock on the store file in the harness directory. The lock lasts as long
    // as the returned holder, and each test scopes that holder in a block so the store is free
    // again straight after it.
    return std::make_unique<LockHolder>(h.f.dir.FilePath(SONG_DATABASE_NAME),
                                        LockHolder::Kind::Exclusive);
}

}  // namespace

class StoreInUseTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void doubleClickShowsOneBoxAndKeepsTheSong();
    void tickSaysSoAndTriesAgainNextTick_data();
    void tickSaysSoAndTriesAgainNextTick();
    void refreshKeepsTheList();
    void startUpSaysTheStoreIsInUse();
};

void StoreInUseTest::doubleClickShowsOneBoxAndKeepsTheSong() {
    TransportHarness h;
    AddLibrary(h);
    h.f.AddListItems(SONGS);
    h.Select(1);
    {
        const auto holder = HoldStore(h);
        // Checks that the lock was really taken; without it the checks below would pass without
        // the store ever being busy.
        QVERIFY(holder->Held());
        h.player.PlaySelectedSong();
    }
    QCOMPARE(h.f.prompts.shown.size(), 1u);
    QCOMPARE(h.f.prompts.shown[0].title, QStringLiteral("提示"));
    QCOMPARE(h.f.prompts.shown[0].text, QStringLiteral("歌曲数据库正被其他程序使用，请稍后再试。"));
    QCOMPARE(h.Items(), SONGS);
    // No stream is opened while the store is busy: the item is neither played nor treated as
    // missing.
    QCOMPARE(h.CountCalls("StreamCreateFile("), 0);

    // Free again: the same double-click plays the song.
    h.player.PlaySelectedSong();
    // The holder is gone, so the same selected item 1 now resolves to its /db path and plays.
    QCOMPARE(h.CurrentPath(), QStringLiteral("/db/b.mp3"));
    // Still the single box from before: the successful play adds none.
    QCOMPARE(h.f.prompts.shown.size(), 1u);
}

// Runs the tick test once in each play mode, so both ways of advancing are checked against the
// busy store.
void StoreInUseTest::tickSaysSoAndTriesAgainNextTick_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("loop") << LOOP_MODE;
    QTest::newRow("random") << RANDOM_MODE;
}

void StoreInUseTest::tickSaysSoAndTriesAgainNextTick() {
    QFETCH(QString, mode);
    TransportHarness h;
    AddLibrary(h);
    h.f.AddListItems(SONGS);
    h.f.state.playMode = mode;
    // Random draws of 1 point at item 1, b, so both rows expect b on the retry tick, the same item
    // the loop reaches from the selected item 0.
    h.f.random.draws = {1, 1};
    h.Select(0);
    h.f.state.nowPlayingText = SONGS[0];
    {
        const auto holder = HoldStore(h);
        QVERIFY(holder->Held());
        h.player.ProgressTick();
    }
    // Unlike the double-click, the tick reports only in the status bar; the next check confirms
    // that no box was shown.
    QCOMPARE(h.Status(), QStringLiteral("歌曲数据库正被其他程序使用，稍后自动重试"));
    QVERIFY(h.f.prompts.shown.empty());
    QCOMPARE(h.Items(), SONGS);
    QCOMPARE(h.CountCalls("StreamCreateFile("), 0);

    // The lock is released, so this tick tries again and starts b, with the tick-style status
    // text.
    h.player.ProgressTick();
    QCOMPARE(h.CurrentPath(), QStringLiteral("/db/b.mp3"));
    QCOMPARE(h.Status(), QStringLiteral(" 正在播放 b"));
    QVERIFY(h.f.prompts.shown.empty());
}

void StoreInUseTest::refreshKeepsTheList() {
    TransportHarness h;
    AddLibrary(h);
    // A first refresh while the store is free fills the list. The temporary item added next shows
    // whether the busy refresh keeps the list as it was.
    RefreshPlaylist(h.list, *h.ui.状态条1);
    h.list.addItem(TransportHarness::Temporary(QStringLiteral("/m/t.mp3")));
    const QStringList before = h.Items();
    {
        const auto holder = HoldStore(h);
        QVERIFY(holder->Held());
        RefreshPlaylist(h.list, *h.ui.状态条1);
    }
    QCOMPARE(h.Items(), before);
    // The song count in part 1 still shows the 2 from the first refresh, even though the list now
    // holds 3 items.
    QCOMPARE(h.ui.状态条1->PartText(1), QStringLiteral("歌曲：2 首"));
    QCOMPARE(h.Status(), QStringLiteral("歌曲数据库正被其他程序使用，播放列表未更新"));

    // With the store free, the refresh rebuilds the list from the store, which drops the temporary
    // item and leaves exactly SONGS.
    RefreshPlaylist(h.list, *h.ui.状态条1);
    QCOMPARE(h.Items(), SONGS);
    QCOMPARE(h.Status(), QStringLiteral("已经更新播放列表"));
}

void StoreInUseTest::startUpSaysTheStoreIsInUse() {
    TransportHarness h;
    AddLibrary(h);
    {
        const auto holder = HoldStore(h);
        QVERIFY(holder->Held());
        h.f.Start();
    }
    // Start-up with the store held leaves the list empty and reports the busy store only in the
    // status bar.
    QCOMPARE(h.list.count(), 0);
    QCOMPARE(h.Status(), QStringLiteral("歌曲数据库正被其他程序使用，播放列表未更新"));
    QVERIFY(h.f.prompts.shown.empty());
}

QTEST_MAIN(StoreInUseTest)
#include "store_in_use_test.moc"
