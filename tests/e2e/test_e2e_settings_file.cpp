// The real player's "config.ini" under a real display: a hand-edited file and
// a 100 MB one go through start-up, the settings window and "应用设置" with
// every byte that no key is about kept.
#include <QtTest>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "tests/e2e/e2e_session.h"

using namespace tunvell;
using namespace tunvell::e2e;

namespace {

// Set by initTestCase when the desktop cannot start; applyKeepsEveryOtherByte skips on it, and
// main hands it to RunSuite.
bool g_environmentMissing = false;

// Client coordinates of controls' centres.
const QPoint SETTINGS_BUTTON(503, 109);  // main window
const QPoint APPLY_BUTTON(226, 129);     // 按钮设置

}  // namespace

// Each data row gets a fresh program directory with `before` as its config.ini, then starts the
// player, opens the settings window, presses apply and compares the saved file with `after` byte
// for byte.
class SettingsFileEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void applyKeepsEveryOtherByte_data();
    void applyKeepsEveryOtherByte();

private:
    QProcessEnvironment PlayerEnvironment() const { return ClientEnvironment(display_, sound_); }

    QTemporaryDir scratch_;
    VirtualDisplay display_;
    SoundServer sound_;
    std::unique_ptr<QTemporaryDir> programDir_;
    // Held as a member so that cleanup can kill the player even when a QVERIFY has returned early.
    std::unique_ptr<QProcess> player_;
};

void SettingsFileEndToEndTest::initTestCase() {
    // StartDesktop gives back a message only when something is missing, and that message becomes
    // the skip reason.
    if (const std::optional<QString> missing = StartDesktop(display_, sound_, scratch_.path())) {
        g_environmentMissing = true;
        QSKIP(qPrintable(*missing));
    }
}

// The player is killed before its directory is removed, because it runs from that directory.
void SettingsFileEndToEndTest::cleanup() {
    if (player_) {
        KillProcess(*player_);
    }
    player_.reset();
    programDir_.reset();
}

// In the expected bytes, only the "pmd" line loses its spaces. The missing "cl2" goes into the
// existing [color] section, and a line end is added after "cl1=255". The missing [autorun] and
// [position] sections are added at the end with CRLF line ends.
void SettingsFileEndToEndTest::applyKeepsEveryOtherByte_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // The window shows the first [mode] (loop), auto-play for the missing
    // "par", width 1 for the missing "pos", red and the default background.
    QTest::newRow("hand-edited")
        << QByteArray(
               "\xEF\xBB\xBF; my player\r\n\r\n"
               "[mode] ; how songs follow\r\n  pmd = 1\r\n"
               "foo = bar baz\n[extra]\r\nx=1\r\n; before the repeat\r\n"
               "[MODE]\r\npmd=0\r\n\r\n[color]\rcl1=255")
        << QByteArray(
               "\xEF\xBB\xBF; my player\r\n\r\n"
               "[mode] ; how songs follow\r\npmd=1\r\n"
               "foo = bar baz\n[extra]\r\nx=1\r\n; before the repeat\r\n"
               "[MODE]\r\npmd=0\r\n\r\n[color]\rcl1=255\r\ncl2=12295509\r\n"
               "[autorun]\r\npar=1\r\n[position]\r\npos=1\r\n");
    QByteArray bulk("[mine]\n");
    // The loop stops once bulk holds at least 100,000,000 bytes, so the last line may take it
    // slightly past that.
    for (int i = 0; bulk.size() < 100 * 1000 * 1000; ++i) {
        bulk += "key" + QByteArray::number(i) + " = a value of the user's own\n";
    }
    // The head already holds pmd, par and pos. The only key the save should add is cl2, placed in
    // the [color] section after the bulk.
    const QByteArray head("[mode]\npmd=1\n[autorun]\npar=1\n[position]\npos=3\n\n");
    QTest::newRow("100 MB") << head + bulk + "[color]\ncl1=255\n"
                            << head + bulk + "[color]\ncl1=255\ncl2=12295509\n";
}

void SettingsFileEndToEndTest::applyKeepsEveryOtherByte() {
    if (g_environmentMissing) {
        QSKIP("no display or sound server");
    }
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    // No music files are laid out, only the binary and the config.
    programDir_ = LayOutProgram(QStringLiteral(TUNVELL_BINARY), {}, before);
    QVERIFY(programDir_);
    const QString path = programDir_->filePath(QStringLiteral("config.ini"));
    // Gives an empty array if the file cannot be opened, and then the comparison with `after`
    // fails.
    const auto fileBytes = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // The times are printed for the reader; they are not what this checks.
    QElapsedTimer timer;
    timer.start();
    player_ = std::make_unique<QProcess>();
    player_->setProcessEnvironment(PlayerEnvironment());
    player_->start(programDir_->filePath(QStringLiteral("tunvell")), {});
    QVERIFY(player_->waitForStarted(5000));
    const Desktop desktop(PlayerEnvironment());
    const auto main = desktop.WaitForWindow(QStringLiteral("Tunvell v3.6"));
    QVERIFY(main.has_value());
    qInfo("main window shown after %lld ms", timer.elapsed());

    timer.restart();
    QVERIFY(desktop.Click(*main, SETTINGS_BUTTON.x(), SETTINGS_BUTTON.y()));
    const auto settings = desktop.WaitForWindow(QStringLiteral("播放设置"));
    QVERIFY(settings.has_value());
    qInfo("settings window shown %lld ms after the click", timer.elapsed());

    // The save renames a new file into place: watch for its new inode.
    const auto inode = [&path] {
        struct stat status {};
        // Returns 0 when stat fails, which also counts as a change from `old`.
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
    };
    // Read before the click, so that a save landing right after the click still shows up as a
    // change.
    const ino_t old = inode();
    timer.restart();
    QVERIFY(desktop.Click(*settings, APPLY_BUTTON.x(), APPLY_BUTTON.y()));
    QTRY_VERIFY_WITH_TIMEOUT(inode() != old, 20000);
    qInfo("file replaced %lld ms after the click", timer.elapsed());
    QCOMPARE(fileBytes(), after);
    // Counts hidden files too, so a leftover temporary file with "config" in its name would fail
    // this check.
    QCOMPARE(QDir(programDir_->path()).entryList(QDir::Files | QDir::Hidden).filter(u"config"_qs),
             QStringList{u"config.ini"_qs});
    // The player must still be running after the save.
    QCOMPARE(player_->state(), QProcess::Running);
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    SettingsFileEndToEndTest test;
    return RunSuite(test, argc, argv, g_environmentMissing);
}

#include "test_e2e_settings_file.moc"
