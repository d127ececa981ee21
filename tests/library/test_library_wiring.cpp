/*
 * Drives the main window fixture through start-up, the add button and the refresh button, and
 * checks the song list and status bar after each stage. The song database is written before Start.
 * The add button's file dialog is answered from fixture.prompts.files. A rewrite of the database
 * reaches the list only at the next refresh.
 */
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include "core/part_status_bar.h"
#include "tests/fakes/main_window_fixture.h"
#include "tests/fakes/native_path.h"

using namespace tunvell;
using namespace tunvell::testing;

// The song list's operations as the user reaches them: start-up, the refresh
// button and the add button of the main window.
class LibraryWiringTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startUpRefreshAndAddReachTheSongList();
};

namespace {

// Copies each item's text in row order, so a whole list compares in one QCOMPARE.
QStringList Items(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) {
        texts.append(list.item(i)->text());
    }
    return texts;
}

}  // namespace

// One sequence, because each stage builds on the list the previous one left behind.
void LibraryWiringTest::startUpRefreshAndAddReachTheSongList() {
    MainWindowFixture fixture;
    fixture.WriteSongDatabase(
        {NativePath(QStringLiteral("/m/a.mp3")), NativePath(QStringLiteral("/m/b.mp3"))});
    fixture.Start();
    QListWidget& songs = *fixture.Controls().列表框歌曲;
    // Start alone fills the list: items show file names only, in stored order, and status part 1
    // counts them.
    QCOMPARE(Items(songs), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
    QCOMPARE(fixture.Controls().状态条1->PartText(1), QStringLiteral("歌曲：2 首"));

    // Queues the path that the add button's file dialog will answer with.
    fixture.prompts.files.push_back(NativePath(QStringLiteral("/t/c.mp3")));
    fixture.Controls().图形按钮添加->click();
    // The chosen song goes after the stored ones and shows as TEMPORARY_PREFIX plus its whole
    // path, not its file name.
    QCOMPARE(Items(songs),
             (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3"),
                          (TEMPORARY_PREFIX + NativePath(QStringLiteral("/t/c.mp3")))}));

    // Changes the store, then blanks status part 2, so the last check can only pass if the refresh
    // wrote that part.
    fixture.WriteSongDatabase({NativePath(QStringLiteral("/m/d.mp3"))});
    fixture.Controls().状态条1->SetPartText(2, QString());
    fixture.Controls().图形按钮刷新->click();
    // Refresh drops the temporary item and lists only what the store now holds.
    QCOMPARE(Items(songs), QStringList{QStringLiteral("d.mp3")});
    QCOMPARE(fixture.Controls().状态条1->PartText(1), QStringLiteral("歌曲：1 首"));
    QCOMPARE(fixture.Controls().状态条1->PartText(2), QStringLiteral("已经更新播放列表"));
}

QTEST_MAIN(LibraryWiringTest)
#include "test_library_wiring.moc"
