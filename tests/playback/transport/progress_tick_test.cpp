// The progress tick: random and loop advance, the other play modes, removing
// songs the store no longer knows, ticks held back behind the transport's
// boxes, and lists that misbehave under the player.

#include <QFile>
#include <QtTest>

#include "tests/fakes/native_path.h"
#include "tests/playback/transport/transport_harness.h"

using namespace tunvell;
using namespace tunvell::testing;

namespace {

// The two captions that h.Caption() is compared against.
const QString PAUSE = QStringLiteral("暂 停");
const QString PLAY = QStringLiteral("播 放");

// The text a temporary list item carries for the native form of the path.
QString T(const char* path) {
    return TransportHarness::Temporary(NativePath(QString::fromUtf8(path)));
}

// Native forms of the paths in the same order, to compare with CurrentPath one tick at a time.
QStringList Paths(std::initializer_list<const char*> paths) {
    QStringList list;
    for (const char* path : paths) {
        list << NativePath(QString::fromUtf8(path));
    }
    return list;
}

// The store behind the database items of these tests, and every file that opens.
void AddLibrary(TransportHarness& h) {
    // Only /db/a.mp3 and /db/c.mp3 are in the database. The loop below makes these and the /m
    // files openable, so paths not added here, such as /m/broken.mp3 and the /gone files, fail to
    // open.
    h.f.WriteSongDatabase(
        {NativePath(QStringLiteral("/db/a.mp3")), NativePath(QStringLiteral("/db/c.mp3"))});
    for (const char* path :
         {"/db/a.mp3", "/db/c.mp3", "/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/t.mp3"}) {
        h.f.audio.AddFile(NativePath(QString::fromUtf8(path)));
    }
}

// A stream of `path` that has played to its end, as the one before a tick.
StreamHandle EndedStream(TransportHarness& h, const QString& path) {
    // Stores the new stream as the current one, then plays it and ends it, so the next tick sees a
    // finished song.
    h.f.state.currentStream = h.f.audio.StreamCreateFile(path);
    h.f.audio.ChannelPlay(h.Current(), false);
    h.EndCurrent();
    return h.Current();
}

}  // namespace

// Each test builds its own TransportHarness, drives the player's commands and ticks directly, and
// then reads the list, the labels and the recorded audio calls.
class ProgressTickTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void randomMode_data();
    void randomMode();
    void loopMode_data();
    void loopMode();
    void randomModeLeavesTheLoopWhereItWas();
    void otherPlayModesOnlyUpdate_data();
    void otherPlayModesOnlyUpdate();
    void emptiedListLetsTheSongPlayOn();
    void removeMissingSong_data();
    void removeMissingSong();
    void ticksHeldBackWhileABoxIsOpen_data();
    void ticksHeldBackWhileABoxIsOpen();
    void filesThatNeverOpenAreTriedOnePerTick_data();
    void filesThatNeverOpenAreTriedOnePerTick();
    void streamFreedUnderThePlayer();
    void autoPlayLetsTheFirstTickPick();
};

// pathFound is true only in the row where the drawn item is a database entry rather than a
// temporary path.
void ProgressTickTest::randomMode_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<int>("draw");
    QTest::addColumn<int>("selected");  // -1: nothing is drawn
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("pathFound");

    const QStringList three{T("/m/a.mp3"), T("/m/b.mp3"), T("/m/c.mp3")};
    QTest::newRow("starts the drawn item") << three << false << 2 << 2 << "/m/c.mp3"
                                           << "/m/c.mp3" << false;
    QTest::newRow("the first item can be drawn") << three << false << 0 << 0 << "/m/a.mp3"
                                                 << "/m/a.mp3" << false;
    QTest::newRow("one item replays it")
        << QStringList{T("/m/a.mp3")} << false << 0 << 0 << "/m/a.mp3"
        << "/m/a.mp3" << false;
    QTest::newRow("database item shows its title")
        << QStringList{T("/m/b.mp3"), QStringLiteral("c.mp3")} << false << 1 << 1 << "/db/c.mp3"
        << "c" << true;
    QTest::newRow("a playing song is left alone") << three << true << 2 << -1 << "/m/t.mp3"
                                                  << "" << false;
}

// For example, with three items and draw 2, the tick asks for a number in 0..2, gets 2, selects
// item 2 and opens /m/c.mp3.
void ProgressTickTest::randomMode() {
    QFETCH(QStringList, items);
    QFETCH(bool, playing);
    QFETCH(int, draw);
    QFETCH(int, selected);
    QFETCH(QString, path);
    QFETCH(QString, title);
    QFETCH(bool, pathFound);

    TransportHarness h;
    AddLibrary(h);
    h.list.addItems(items);
    h.f.state.playMode = QStringLiteral("0");
    h.f.state.nowPlayingText = QStringLiteral("before");
    const StreamHandle old = EndedStream(h, NativePath(QStringLiteral("/m/t.mp3")));
    if (playing) {
        // An ended stream plays again only when restarted.
        h.f.audio.ChannelPlay(old, true);
    }
    // The queue of numbers the random source hands out, one per draw.
    h.f.random.draws = {draw};

    h.player.ProgressTick();

    QCOMPARE(h.Selected(), selected);
    QCOMPARE(h.CurrentPath(), NativePath(path));
    QCOMPARE(h.Activity(), ACTIVE_PLAYING);
    // A random pick does not overwrite nowPlayingText, while loop mode does. This is what keeps a
    // later loop step where it was.
    QCOMPARE(h.f.state.nowPlayingText, QStringLiteral("before"));
    QCOMPARE(h.Caption(), PAUSE);
    // While the current song is still playing, no number is drawn and the old handle stays
    // current.
    if (selected < 0) {
        QVERIFY(h.f.random.ranges.empty());
        QCOMPARE(h.Current(), old);
        return;
    }
    QCOMPARE(h.f.random.ranges.size(), std::size_t{1});
    QCOMPARE(h.f.random.ranges.front().first, 0);
    QCOMPARE(h.f.random.ranges.front().second, int(items.size()) - 1);
    // Starting the drawn song frees the stream that had ended.
    QCOMPARE(h.f.audio.Find(old)->freed, true);
    QCOMPARE(h.Label(), NativePath(title));
    QCOMPARE(h.Status(), QStringLiteral(" 正在播放 ") + NativePath(title));
    QCOMPARE(h.f.state.pathFound, pathFound);
    // Expects a period of 0: the tick never starts or changes its own timer.
    QCOMPARE(h.ProgressPeriod(), 0);  // the tick leaves its own timer alone
    QVERIFY(h.f.prompts.shown.empty());
}

void ProgressTickTest::loopMode_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("start");       // started by a double-click; -1: nothing selected
    QTest::addColumn<int>("userSelect");  // selected afterwards without playing; -1: none
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<QStringList>("paths");

    const QString a = T("/m/a.mp3");
    const QString b = T("/m/b.mp3");
    const QStringList abc{a, b, T("/m/c.mp3")};
    // The position is taken from the first item that carries the text played
    // last, so the first A is never reached again.
    QTest::newRow("A B A from the second A")
        << QStringList{a, b, a} << 2 << -1 << QList<int>{1, 2, 1}
        << Paths({"/m/b.mp3", "/m/a.mp3", "/m/b.mp3"});
    QTest::newRow("after the last comes the first")
        << abc << 2 << -1 << QList<int>{0, 1, 2} << Paths({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
    QTest::newRow("nothing selected starts item 0")
        << abc << -1 << -1 << QList<int>{0, 1, 2} << Paths({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
    QTest::newRow("one item replays it")
        << QStringList{a} << 0 << -1 << QList<int>{0, 0} << Paths({"/m/a.mp3", "/m/a.mp3"});
    QTest::newRow("temporary item among database items")
        << QStringList{QStringLiteral("a.mp3"), T("/m/t.mp3"), QStringLiteral("c.mp3")} << 0 << -1
        << QList<int>{1, 2, 0} << Paths({"/m/t.mp3", "/db/c.mp3", "/db/a.mp3"});
    QTest::newRow("a later selection does not steer it")
        << abc << 0 << 2 << QList<int>{1, 2, 0} << Paths({"/m/b.mp3", "/m/c.mp3", "/m/a.mp3"});
}

// In each round, one tick starts the next item, a second tick while it plays changes nothing, and
// then the song is ended. For "A B A from the second A", the search for text a finds item 0, so
// the order is 1, then 2, then 1 again.
void ProgressTickTest::loopMode() {
    QFETCH(QStringList, items);
    QFETCH(int, start);
    QFETCH(int, userSelect);
    QFETCH(QList<int>, order);
    QFETCH(QStringList, paths);

    TransportHarness h;
    AddLibrary(h);
    h.list.addItems(items);
    h.f.state.playMode = QStringLiteral("1");
    if (start >= 0) {
        h.Select(start);
        h.player.PlaySelectedSong();
        h.EndCurrent();
    }
    if (userSelect >= 0) {
        h.Select(userSelect);
    }

    for (int i = 0; i < order.size(); ++i) {
        h.player.ProgressTick();
        QCOMPARE(h.Selected(), order.at(i));
        QCOMPARE(h.CurrentPath(), paths.at(i));
        // Loop mode records the started item's text, and the next step looks that text up.
        QCOMPARE(h.f.state.nowPlayingText, items.at(order.at(i)));
        // While it plays, ticks keep the song and its selection.
        const StreamHandle playing = h.Current();
        h.player.ProgressTick();
        QCOMPARE(h.Current(), playing);
        QCOMPARE(h.Selected(), order.at(i));
        QCOMPARE(h.Status(), QStringLiteral(" 正在播放 ") + h.Label());
        h.EndCurrent();
    }
    QVERIFY(h.f.prompts.shown.empty());
    // Only one stream is still alive at the end, so every stream that ended was freed when the
    // next one started.
    QCOMPARE(h.f.audio.LiveStreamCount(), 1);
}

// The random pick of c leaves nowPlayingText at a, so the next loop step goes from item 0 to item
// 1, which is b, and not from c.
void ProgressTickTest::randomModeLeavesTheLoopWhereItWas() {
    TransportHarness h;
    h.AddPlayableItems({NativePath(QStringLiteral("/m/a.mp3")),
                        NativePath(QStringLiteral("/m/b.mp3")),
                        NativePath(QStringLiteral("/m/c.mp3"))});
    h.Select(0);
    h.player.PlaySelectedSong();
    h.EndCurrent();
    h.f.state.playMode = QStringLiteral("0");
    h.f.random.draws = {2};
    h.player.ProgressTick();
    QCOMPARE(h.CurrentPath(), NativePath(QStringLiteral("/m/c.mp3")));

    h.EndCurrent();
    h.f.state.playMode = QStringLiteral("1");
    h.player.ProgressTick();

    QCOMPARE(h.CurrentPath(), NativePath(QStringLiteral("/m/b.mp3")));
    QCOMPARE(h.Selected(), 1);
}

// The mode is compared as whole text, so "01" and " 1" are neither random nor loop.
void ProgressTickTest::otherPlayModesOnlyUpdate_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("2") << "2";
    QTest::newRow("empty") << "";
    QTest::newRow("01") << "01";
    QTest::newRow("1 with a blank") << " 1";
}

// In the other modes, a tick on a stopped stream only refreshes the slider, the caption and the
// canvas. No new stream is created beyond the first, and nothing is drawn.
void ProgressTickTest::otherPlayModesOnlyUpdate() {
    QFETCH(QString, mode);

    TransportHarness h;
    h.AddPlayableItems(
        {NativePath(QStringLiteral("/m/a.mp3")), NativePath(QStringLiteral("/m/b.mp3"))});
    h.Select(0);
    h.player.PlaySelectedSong();
    h.f.state.playMode = mode;
    h.f.audio.SetHeardPosition(h.Current(), 3 * BYTES_PER_SLIDER_STEP);
    h.f.audio.ChannelStop(h.Current());
    h.ui.按钮播放暂停->setText(PLAY);
    h.ui.画板1->hide();

    h.player.ProgressTick();

    QCOMPARE(h.slider.value(), 3);
    QCOMPARE(h.Caption(), PAUSE);
    QVERIFY(h.CanvasShown());
    QCOMPARE(h.CountCalls("StreamCreateFile("), 1);
    QVERIFY(h.f.random.ranges.empty());
}

// With the list empty, the tick keeps the playing stream but sets the caption to PLAY and hides
// the canvas.
void ProgressTickTest::emptiedListLetsTheSongPlayOn() {
    TransportHarness h;
    h.AddPlayableItems({NativePath(QStringLiteral("/m/a.mp3"))});
    h.Select(0);
    h.player.PlaySelectedSong();
    h.f.state.playMode = QStringLiteral("1");
    const StreamHandle playing = h.Current();

    h.list.clear();
    h.player.ProgressTick();

    QCOMPARE(h.Current(), playing);
    QCOMPARE(h.Activity(), ACTIVE_PLAYING);
    QCOMPARE(h.Caption(), PLAY);
    QVERIFY(!h.CanvasShown());
    // The song ending changes nothing, and the commands stay harmless.
    h.EndCurrent();
    h.player.ProgressTick();
    h.player.PlayNext();
    h.player.PlayPrevious();
    QCOMPARE(h.Current(), playing);
    QCOMPARE(h.CountCalls("StreamCreateFile("), 1);
    QVERIFY(h.f.prompts.shown.empty());
}

// Every item whose text equals the name is removed. A temporary item with a different text stays
// even though it names the same file.
void ProgressTickTest::removeMissingSong_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<QString>("selectedAfter");  // "" for none
    QTest::addColumn<QString>("status");

    const QString x = QStringLiteral("x.mp3");
    const QString y = QStringLiteral("y.mp3");
    const QString removed = QStringLiteral(" 从列表中清除无效歌曲 x.mp3 成功");
    QTest::newRow("every equal item, adjacent ones too")
        << QStringList{x, y, x, x} << 1 << QStringList{y} << y << removed;
    QTest::newRow("the selected one goes, nothing selected")
        << QStringList{y, x} << 1 << QStringList{y} << "" << removed;
    QTest::newRow("a temporary item is not its file name")
        << QStringList{T("/m/x.mp3"), x} << 0 << QStringList{T("/m/x.mp3")} << T("/m/x.mp3")
        << removed;
    QTest::newRow("text not in the list") << QStringList{y} << 0 << QStringList{y} << y
                                          << QStringLiteral(" 未找到歌曲 x.mp3 请重新添加");
}

// For example, {x, y, x, x} removes three items one at a time. There is one box after each
// removal, showing 3, 2 and then 1 items, and the final status is already shown at the first box.
void ProgressTickTest::removeMissingSong() {
    QFETCH(QStringList, items);
    QFETCH(int, selected);
    QFETCH(QStringList, remaining);
    QFETCH(QString, selectedAfter);
    QFETCH(QString, status);

    TransportHarness h;
    h.list.addItems(items);
    h.Select(selected);
    // What the user sees while each box is up.
    QList<int> countsAtBox;
    QStringList statusAtBox;
    // Runs while each box is up, so it sees the list and the status at that moment.
    h.f.prompts.whileOpen = [&] {
        countsAtBox << h.list.count();
        statusAtBox << h.Status();
    };

    h.player.RemoveMissingSong(QStringLiteral("x.mp3"));

    QCOMPARE(h.Items(), remaining);
    const int boxes = int(items.size() - remaining.size());
    QCOMPARE(int(h.f.prompts.shown.size()), boxes);
    for (int i = 0; i < boxes; ++i) {
        const FakePrompts::Shown& box = h.f.prompts.shown.at(i);
        QCOMPARE(box.text, QStringLiteral(
                               "歌曲数据库中存在无效记录，请手动清空数据库，重新扫描歌曲文件夹。"));
        QCOMPARE(box.title, QStringLiteral("提醒"));
        QCOMPARE(box.icon, BoxIcon::None);
        QCOMPARE(box.buttons, BoxButtons::Ok);
        // One box after each single deletion.
        QCOMPARE(countsAtBox.at(i), int(items.size()) - 1 - i);
        QCOMPARE(statusAtBox.at(i), status);
    }
    // The selection stays on its item while others are removed. If the selected item itself goes,
    // nothing is selected.
    QCOMPARE(h.Selected() < 0 ? QString() : h.list.item(h.Selected())->text(), selectedAfter);
    QCOMPARE(h.Status(), status);
}

namespace {

enum class BoxCase { OpenFailure, UnresolvedOnDoubleClick, RemovedByTick };

}  // namespace

Q_DECLARE_METATYPE(BoxCase)

void ProgressTickTest::ticksHeldBackWhileABoxIsOpen_data() {
    QTest::addColumn<BoxCase>("boxCase");
    QTest::addColumn<int>("boxes");
    QTest::newRow("file fails to open on double-click") << BoxCase::OpenFailure << 1;
    QTest::newRow("unresolved item on double-click") << BoxCase::UnresolvedOnDoubleClick << 1;
    QTest::newRow("missing songs removed by a tick") << BoxCase::RemovedByTick << 2;
}

void ProgressTickTest::ticksHeldBackWhileABoxIsOpen() {
    QFETCH(BoxCase, boxCase);
    QFETCH(int, boxes);

    TransportHarness h;
    AddLibrary(h);
    const QString first =
        boxCase == BoxCase::OpenFailure ? T("/m/broken.mp3") : QStringLiteral("gone.mp3");
    // Two equal items, so removing them by text shows two boxes in the RemovedByTick case.
    h.list.addItems({first, first});
    h.AddPlayableItems({NativePath(QStringLiteral("/m/b.mp3"))});
    h.f.state.playMode = QStringLiteral("1");

    // A tick let through would open a stream, move the selection or touch the list.
    int ticksSeen = 0;
    // Ticks arriving while a box is open must not add audio calls, change the items or move the
    // selection.
    h.f.prompts.whileOpen = [&] {
        const std::size_t calls = h.f.audio.calls.size();
        const QStringList items = h.Items();
        const int selected = h.Selected();
        h.player.ProgressTick();
        h.player.ProgressTick();
        QCOMPARE(h.f.audio.calls.size(), calls);
        QCOMPARE(h.Items(), items);
        QCOMPARE(h.Selected(), selected);
        ++ticksSeen;
    };
    if (boxCase == BoxCase::RemovedByTick) {
        h.player.ProgressTick();  // nothing selected: item 0, which the store lacks
    } else {
        h.Select(0);
        h.player.PlaySelectedSong();
    }
    QCOMPARE(ticksSeen, boxes);
    QCOMPARE(int(h.f.prompts.shown.size()), boxes);

    // Once the boxes are closed, ticks work again.
    h.f.prompts.whileOpen = nullptr;
    h.list.clear();
    h.AddPlayableItems({NativePath(QStringLiteral("/m/c.mp3"))});
    h.player.ProgressTick();
    QCOMPARE(h.CurrentPath(), NativePath(QStringLiteral("/m/c.mp3")));
}

void ProgressTickTest::filesThatNeverOpenAreTriedOnePerTick_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QList<int>>("draws");
    QTest::addColumn<QList<int>>("tried");

    // Loop mode walks 0, 1, 2 and wraps around. Random mode follows the queued draws, repeats
    // included.
    QTest::newRow("loop") << "1" << QList<int>{} << QList<int>{0, 1, 2, 0, 1, 2, 0};
    QTest::newRow("random") << "0" << QList<int>{2, 2, 0, 1, 0, 1, 2}
                            << QList<int>{2, 2, 0, 1, 0, 1, 2};
}

// A file that does not open is shown in the label and skipped. The next tick tries another one,
// with no box and no change to the list.
void ProgressTickTest::filesThatNeverOpenAreTriedOnePerTick() {
    QFETCH(QString, mode);
    QFETCH(QList<int>, draws);
    QFETCH(QList<int>, tried);

    TransportHarness h;
    const QStringList paths{NativePath(QStringLiteral("/gone/0.mp3")),
                            NativePath(QStringLiteral("/gone/1.mp3")),
                            NativePath(QStringLiteral("/gone/2.mp3"))};
    for (const QString& path : paths) {
        h.list.addItem(TransportHarness::Temporary(path));
    }
    h.f.state.playMode = mode;
    h.f.random.draws.assign(draws.begin(), draws.end());

    std::vector<std::string> expected;
    for (const int index : tried) {
        h.player.ProgressTick();
        QCOMPARE(h.Label(), paths.at(index));
        expected.push_back("StreamCreateFile(" + paths.at(index).toStdString() + ")");
    }

    std::vector<std::string> opened;
    // rfind with position 0 matches only at the start, so this keeps the calls that begin with
    // "StreamCreateFile(".
    std::copy_if(h.f.audio.calls.begin(), h.f.audio.calls.end(), std::back_inserter(opened),
                 [](const std::string& call) { return call.rfind("StreamCreateFile(", 0) == 0; });
    QVERIFY(opened == expected);
    QVERIFY(h.f.prompts.shown.empty());
    QCOMPARE(h.list.count(), 3);
    QCOMPARE(h.Caption(), PAUSE);
}

// Calls player commands on handles that have already been freed, checking the results only where
// the code does.
void ProgressTickTest::streamFreedUnderThePlayer() {
    TransportHarness h;
    h.AddPlayableItems(
        {NativePath(QStringLiteral("/m/a.mp3")), NativePath(QStringLiteral("/m/b.mp3"))});
    h.f.state.playMode = QStringLiteral("1");
    h.Select(0);
    h.player.PlaySelectedSong();
    h.f.audio.StreamFree(h.Current());

    // Every command on the freed handle does nothing harmful.
    h.player.SeekToSliderPosition();
    // The freed handle counts as neither playing nor paused, so the toggle opens the selected item
    // again.
    h.player.TogglePlayPause();  // neither playing nor paused: starts the selection anew
    QCOMPARE(h.CurrentPath(), NativePath(QStringLiteral("/m/a.mp3")));
    QCOMPARE(h.Activity(), ACTIVE_PLAYING);
    h.f.audio.StreamFree(h.Current());
    h.player.StopPlayback();
    QCOMPARE(h.Caption(), PLAY);

    // The tick takes a freed stream for an ended one and moves on.
    h.player.TogglePlayPause();
    h.f.audio.StreamFree(h.Current());
    // The tick treats the freed stream as ended: it resets the slider to 1 and loop mode moves on
    // to b.
    h.player.ProgressTick();
    QCOMPARE(h.slider.value(), 1);
    QCOMPARE(h.CurrentPath(), NativePath(QStringLiteral("/m/b.mp3")));
    QCOMPARE(h.Activity(), ACTIVE_PLAYING);
    QVERIFY(h.f.prompts.shown.empty());
}

void ProgressTickTest::autoPlayLetsTheFirstTickPick() {
    TransportHarness h;
    QFile config(h.f.dir.FilePath(QStringLiteral("config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // Written into the directory before h.f.Start() is called. With it in place, the test expects
    // a 1000 ms progress period.
    config.write("[mode]\r\npmd=1\r\n[autorun]\r\npar=1\r\n");
    config.close();

    h.f.Start();
    QCOMPARE(h.ProgressPeriod(), 1000);

    h.AddPlayableItems(
        {NativePath(QStringLiteral("/m/a.mp3")), NativePath(QStringLiteral("/m/b.mp3"))});
    // Nothing is selected, so the first tick starts item 0 and selects it.
    h.player.ProgressTick();
    QCOMPARE(h.CurrentPath(), NativePath(QStringLiteral("/m/a.mp3")));
    QCOMPARE(h.Selected(), 0);
    QCOMPARE(h.Caption(), PAUSE);
}

// QTEST_MAIN creates the application object the widgets need.
QTEST_MAIN(ProgressTickTest)
#include "progress_tick_test.moc"
