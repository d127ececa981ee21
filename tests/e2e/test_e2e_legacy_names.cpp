// A song whose file name is GBK, not UTF-8, as songs from old Windows disks
// are: scanned, imported, listed, double-clicked and heard in the real player.
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "library/song_database.h"
#include "tests/e2e/e2e_session.h"

using namespace tunvell;
using namespace tunvell::e2e;

namespace {

// Set when the display or sound server cannot start; it outlives the skipped initTestCase and is
// handed to RunSuite at the end of main.
bool g_environmentMissing = false;

// The frequencies ToneTimeline sorts the recording into; the song here is the 2500 Hz fixture, so
// only 2500 is counted later.
const std::vector<double> TONES = {440, 1000, 2500};
// "老歌.mp3" in GBK.
const QByteArray GBK_NAME("\xC0\xCF\xB8\xE8.mp3");

// Client coordinates in the main window.
const QPoint REFRESH_BUTTON(503, 15);
const QPoint SCAN_BUTTON(503, 28);
const QPoint FIRST_SONG(300, 16);
// The list box area, pictured before and after the refresh: a changed picture is taken as the new
// song having been listed.
const QRect SONG_LIST(249, 7, 247, 122);

}  // namespace

class LegacyNamesEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void gbkNamedSongIsScannedListedAndHeard();

private:
    QTemporaryDir scratch_;
    VirtualDisplay display_;
    SoundServer sound_;
    std::unique_ptr<QProcess> player_;
};

// StartDesktop returns a message only when something is missing, and that message becomes the
// reason given for the skip.
void LegacyNamesEndToEndTest::initTestCase() {
    if (const std::optional<QString> missing = StartDesktop(display_, sound_, scratch_.path())) {
        g_environmentMissing = true;
        QSKIP(qPrintable(*missing));
    }
}

// Runs after the test even when a check fails, so a player left running is killed and released
// before the next run.
void LegacyNamesEndToEndTest::cleanup() {
    if (player_) {
        KillProcess(*player_);
    }
    player_.reset();
}

void LegacyNamesEndToEndTest::gbkNamedSongIsScannedListedAndHeard() {
    const QProcessEnvironment environment = ClientEnvironment(display_, sound_);
    const std::unique_ptr<QTemporaryDir> programDir =
        LayOutProgram(QStringLiteral(TUNVELL_BINARY), {}, {});
    QVERIFY(programDir);

    QTemporaryDir music;
    // Built from bytes with std::filesystem: the GBK name is no UTF-8, so it cannot go through a
    // QString unchanged; the encoded folder and the raw name are joined as byte strings.
    const std::filesystem::path song =
        std::filesystem::path(QFile::encodeName(music.path()).toStdString()) /
        GBK_NAME.toStdString();
    std::error_code error;
    // The error_code overload keeps a failed copy from throwing, so the check fails instead; the
    // guard below uses it for the same reason.
    QVERIFY(std::filesystem::copy_file(
        QFile::encodeName(Fixture(u"tone_2500.mp3"_qs)).toStdString(), song, error));
    // Qt cannot remove a name that is not UTF-8.
    const auto removeSong = qScopeGuard([&] { std::filesystem::remove(song, error); });

    player_ = std::make_unique<QProcess>();
    player_->setProcessEnvironment(environment);
    player_->start(programDir->filePath(u"tunvell"_qs), {});
    QVERIFY(player_->waitForStarted(5000));
    const Desktop desktop(environment);
    const auto main = desktop.WaitForWindow(QStringLiteral("Tunvell v3.6"));
    QVERIFY(main.has_value());

    QVERIFY(desktop.Click(*main, SCAN_BUTTON.x(), SCAN_BUTTON.y()));
    const auto scan = desktop.WaitForWindow(QStringLiteral("扫描文件"));
    QVERIFY(scan.has_value());
    QVERIFY(desktop.Click(*scan, 100, 24));  // 编辑框1
    QVERIFY(desktop.Type(*scan, music.path()));
    QVERIFY(desktop.Click(*scan, 274, 70));  // 按钮扫描
    // Gives the scan time to fill its list before the import; the import closes the window, which
    // the check below waits up to 12 s for.
    QTest::qWait(500);
    QVERIFY(desktop.Click(*scan, 274, 110));  // 按钮导入
    QTRY_VERIFY_WITH_TIMEOUT(!desktop.WindowExists(QStringLiteral("扫描文件")), 12000);

    // Stored as the bytes it is: a BLOB, since it is no UTF-8 text.
    const auto stored =
        Run(QStringLiteral("sqlite3"),
            {programDir->filePath(SONG_DATABASE_NAME),
             QStringLiteral("SELECT typeof(path), hex(path) FROM songs ORDER BY rowid;")},
            environment);
    QVERIFY(stored.has_value());
    // sqlite3 prints "type|HEX", so the expected text is "blob|" and then the whole path's native
    // bytes, GBK name included, in upper-case hex as hex() gives them.
    QCOMPARE(stored->trimmed(),
             QStringLiteral("blob|") +
                 QString::fromLatin1(QByteArray::fromStdString(song.native()).toHex().toUpper()));

    const QImage before = desktop.Picture(*main, SONG_LIST);
    QVERIFY(desktop.Click(*main, REFRESH_BUTTON.x(), REFRESH_BUTTON.y()));
    QTRY_VERIFY_WITH_TIMEOUT(desktop.Picture(*main, SONG_LIST) != before, 5000);
    // Taken only when TUNVELL_E2E_SHOTS names a folder; the picture shows how the GBK name is
    // drawn in the list.
    const QString shot = qEnvironmentVariable("TUNVELL_E2E_SHOTS");
    if (!shot.isEmpty()) {
        desktop.Picture(*main, QRect(0, 0, 520, 200)).save(shot + u"/legacy_names_list.png"_qs);
    }

    Recorder recorder;
    QVERIFY(recorder.Start(environment, scratch_.filePath(QStringLiteral("legacy.raw"))));
    QVERIFY(desktop.DoubleClick(*main, FIRST_SONG.x(), FIRST_SONG.y()));
    QTest::qWait(3000);
    const std::vector<double> timeline = ToneTimeline(recorder.Stop(), TONES);
    // Three seconds of playing should give at least four 2500 Hz entries; fewer means the file was
    // not opened or not heard.
    QVERIFY(std::count(timeline.begin(), timeline.end(), 2500.0) >= 4);
    // No box ("打开文件失败！" or "not found") stands in the way.
    QVERIFY(!desktop.WindowExists(QStringLiteral("信息：")));
    QVERIFY(!desktop.WindowExists(QStringLiteral("提示")));
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    LegacyNamesEndToEndTest test;
    return RunSuite(test, argc, argv, g_environmentMissing);
}

#include "test_e2e_legacy_names.moc"
