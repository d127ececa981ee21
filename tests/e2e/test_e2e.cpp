// The real player under a real display and sound server, checked from outside
// as a user's machine would show it.
#include <QtTest>

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>

#include "library/song_database.h"
#include "tests/e2e/e2e_session.h"

using namespace tunvell;
using namespace tunvell::e2e;

namespace {

// Exit code that CTest reports as "skipped".
bool g_environmentMissing = false;

// Frequencies that ToneTimeline is asked to pick out of a recording; they are the tones of the
// three tone fixtures the tests lay out.
const std::vector<double> TONES = {440, 1000, 2500};

// Client coordinates of a control's centre in the main window.
const QPoint SETTINGS_BUTTON(503, 109);
// Used by the tray test to pause playback, so that the spectrum stops changing before it is
// pictured.
const QPoint PLAY_BUTTON(97, 111);
// The spectrum canvas inside its one-pixel edge.
const QRect CANVAS_INTERIOR(16, 33, 202, 43);

}  // namespace

// Each test lays out its own program directory, starts the player as a separate process on the
// suite's shared virtual display and sound server, and checks it only from outside: window titles,
// clicks and keys through Desktop, recorded sound, the store through sqlite3, and files on disk.
// Every player goes into players_, so cleanup can kill it even when a test stops at a failed
// check.
class EndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void autoPlayInLoopModePlaysOneSongAfterTheOther();
    void startUpRaisesOnlyATooLowVolume_data();
    void startUpRaisesOnlyATooLowVolume();
    void secondStartShowsItsMessageAndLeavesTheFirstPlaying();
    void scanAndImportStoreTheSongs();
    void applyingSettingsWritesTheFile();
    void closingWhilePlayingAsks();
    void badFilesNeitherStopNorHurtThePlayer_data();
    void badFilesNeitherStopNorHurtThePlayer();
    void aSongDeletedAfterImportIsSkippedQuietly();
    void losingTheSoundServerWhilePlayingIsSurvived();
    void doubleClickPlaysTheSongHeard();
    void trayHidesShowsAndExitsWithoutAsking();
    void readOnlyProgramDirectoryLosesNothing();

private:
    // A fresh program directory: the binary, a store listing `songs`, and a
    // settings file when `config` is not empty.
    void LayOut(const QStringList& songs, const QByteArray& config);
    bool StartPlayer(QProcess& player, bool waitForWindow = true);
    QProcessEnvironment PlayerEnvironment() const;
    std::optional<QString> MainWindow() const;
    QStringList StoredPaths() const;
    QString SinkVolume() const;

    QTemporaryDir scratch_;
    VirtualDisplay display_;
    SoundServer sound_;
    std::unique_ptr<QTemporaryDir> programDir_;
    std::vector<std::unique_ptr<QProcess>> players_;
};

// Brings the display and sound server up once for the whole suite. When StartDesktop names what is
// missing, the flag makes every later init skip as well, and RunSuite is given it.
void EndToEndTest::initTestCase() {
    if (const std::optional<QString> missing = StartDesktop(display_, sound_, scratch_.path())) {
        g_environmentMissing = true;
        QSKIP(qPrintable(*missing));
    }
}

// The sound server is restarted here when an earlier test stopped it, as the sound-server test
// does. Resetting the sink to 50% keeps one test's volume from carrying into the next.
void EndToEndTest::init() {
    if (g_environmentMissing) {
        QSKIP("no display or sound server");
    }
    if (!sound_.IsRunning()) {
        QVERIFY(sound_.Start(scratch_.filePath(QStringLiteral("pulse"))));
    }
    // Each test starts from a sink at half volume.
    QVERIFY(
        Run(QStringLiteral("pactl"),
            {QStringLiteral("set-sink-volume"), QStringLiteral("nullsink"), QStringLiteral("50%")},
            PlayerEnvironment()));
}

// Players are killed before the program directory is dropped, so none is still running from, or
// writing into, the directory while QTemporaryDir deletes it.
void EndToEndTest::cleanup() {
    KillProcesses(players_);
    programDir_.reset();
}

// The same environment serves the player and the helper commands (pactl, sqlite3, mount, the
// recorder), so they all reach the same display and sound server.
QProcessEnvironment EndToEndTest::PlayerEnvironment() const {
    return ClientEnvironment(display_, sound_);
}

// The directory lasts until cleanup resets programDir_; StartPlayer, StoredPaths and the file
// checks all resolve paths against it.
void EndToEndTest::LayOut(const QStringList& songs, const QByteArray& config) {
    programDir_ = LayOutProgram(QStringLiteral(TUNVELL_BINARY), songs, config);
    QVERIFY(programDir_);
}

// The working directory is the temporary directory, not the program directory. The tests still
// expect the store and config.ini inside programDir_, so the player must find them by where its
// binary lives. With waitForWindow false, a started process is enough; this is used for a second
// instance that shows only a message box.
bool EndToEndTest::StartPlayer(QProcess& player, bool waitForWindow) {
    player.setProcessEnvironment(PlayerEnvironment());
    player.setWorkingDirectory(QDir::tempPath());
    player.start(programDir_->filePath(QStringLiteral("tunvell")), {});
    if (!player.waitForStarted(5000)) {
        return false;
    }
    return !waitForWindow || MainWindow().has_value();
}

// Gives no value when no window with the main title appears within Desktop's wait.
std::optional<QString> EndToEndTest::MainWindow() const {
    return Desktop(PlayerEnvironment()).WaitForWindow(QStringLiteral("Tunvell v3.6"));
}

// Reads the store directly with the sqlite3 command line, one path per output line in row order. A
// failed run gives an empty list, the same as an empty store.
QStringList EndToEndTest::StoredPaths() const {
    const auto output = Run(QStringLiteral("sqlite3"),
                            {programDir_->filePath(SONG_DATABASE_NAME),
                             QStringLiteral("SELECT path FROM songs ORDER BY rowid;")},
                            PlayerEnvironment());
    return output ? output->split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList{};
}

// The raw pactl text, or an empty string when pactl fails, so a failed check prints what was seen.
QString EndToEndTest::SinkVolume() const {
    return Run(QStringLiteral("pactl"),
               {QStringLiteral("get-sink-volume"), QStringLiteral("nullsink")}, PlayerEnvironment())
        .value_or(QString());
}

// Three songs are laid out with the same mode and autorun settings that the other playing tests
// use, and 11 s of sink output is recorded. Only the first two distinct tones heard are checked:
// 440 Hz, then 1000 Hz.
void EndToEndTest::autoPlayInLoopModePlaysOneSongAfterTheOther() {
    LayOut({Fixture(QStringLiteral("tone_440.mp3")), Fixture(QStringLiteral("tone_1000.mp3")),
            Fixture(QStringLiteral("tone_2500.mp3"))},
           "[mode]\npmd=1\n[autorun]\npar=1\n");
    Recorder recorder;
    QVERIFY(recorder.Start(PlayerEnvironment(), scratch_.filePath(QStringLiteral("loop.raw"))));
    auto& player = *players_.emplace_back(std::make_unique<QProcess>());
    QVERIFY(StartPlayer(player));
    QTest::qWait(11000);
    const std::vector<double> timeline = ToneTimeline(recorder.Stop(), TONES);

    // The tones in the order heard, each stretch once.
    std::vector<double> heard;
    for (const double tone : timeline) {
        // Zero entries and repeats of the last kept tone are dropped. For example, 440, 440, 0,
        // 1000, 1000 becomes 440, 1000.
        if (tone != 0 && (heard.empty() || heard.back() != tone)) {
            heard.push_back(tone);
        }
    }
    QVERIFY2(heard.size() >= 2, qPrintable(QString::number(heard.size())));
    QCOMPARE(heard[0], 440.0);
    QCOMPARE(heard[1], 1000.0);
}

// Two rows: 1% before start-up must become 75%, and 40% must stay 40%.
void EndToEndTest::startUpRaisesOnlyATooLowVolume_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("below the low limit is raised") << u"1%"_qs << u"75%"_qs;
    QTest::newRow("within range is left alone") << u"40%"_qs << u"40%"_qs;
}

void EndToEndTest::startUpRaisesOnlyATooLowVolume() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    // This overrides the 50% that init set, before the player starts.
    QVERIFY(Run(QStringLiteral("pactl"),
                {QStringLiteral("set-sink-volume"), QStringLiteral("nullsink"), before},
                PlayerEnvironment()));
    LayOut({}, {});
    auto& player = *players_.emplace_back(std::make_unique<QProcess>());
    QVERIFY(StartPlayer(player));
    // Gives the player time to adjust the volume at start-up before pactl reads it.
    QTest::qWait(500);
    const QString volume = SinkVolume();
    // The leading space stops a shorter value from matching the tail of a longer one, as 5% would
    // inside 75%.
    QVERIFY2(volume.contains(QLatin1Char(' ') + after), qPrintable(volume));
}

// The second instance is started without waiting for the main window, because only a message box
// titled 信息： is expected from it. Return dismisses the box, and the second instance must then exit
// normally with code 0. Meanwhile the first instance must still be running and showing its window.
void EndToEndTest::secondStartShowsItsMessageAndLeavesTheFirstPlaying() {
    LayOut({Fixture(QStringLiteral("tone_440.mp3"))}, "[mode]\npmd=1\n[autorun]\npar=1\n");
    auto& first = *players_.emplace_back(std::make_unique<QProcess>());
    QVERIFY(StartPlayer(first));
    auto& second = *players_.emplace_back(std::make_unique<QProcess>());
    QVERIFY(StartPlayer(second, false));

    const Desktop desktop(PlayerEnvironment());
    const auto box = desktop.WaitForWindow(QStringLiteral("信息："));
    QVERIFY(box.has_value());
    QVERIFY(desktop.Key(*box, QStringLiteral("Return")));
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(MainWindow().has_value());
}

void EndToEndTest::scanAndImportStoreTheSongs() {
    QTemporaryDir music;
    // Two audio files and an empty notes.txt go into the scanned folder; only the two audio files
    // may end up in the store.
    for (const QString& name : {u"tone_440.mp3"_qs, u"tone_1000.mp3"_qs}) {
        QVERIFY(QFile::copy(Fixture(name), music.filePath(name)));
    }
    QFile notes(music.filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    LayOut({}, {});
    auto& player = *players_.emplace_back(std::make_unique<QProcess>());
    QVERIFY(StartPlayer(player));

    const Desktop desktop(PlayerEnvironment());
    QVERIFY(ScanAndImport(desktop, *MainWindow(), music.path()).has_value());
    // The window closes itself after its countdown.
    QTRY_VERIFY_WITH_TIMEOUT(!desktop.WindowExists(QStringLiteral("扫描文件")), 12000);

    // Sorted, because the test does not fix the order in which the scan stores the files.
    QStringList stored = StoredPaths();
    stored.sort();
    QCOMPARE(stored, (QStringList{music.filePath(QStringLiteral("tone_1000.mp3")),
                                  music.filePath(QStringLiteral("tone_440.mp3"))}));
}

// LayOut is given no settings, so config.ini does not exist until the dialog's button at (226,
// 129) is clicked. The file is then read back as lines, with blank lines removed and each line
// trimmed, so line endings and padding do not affect the comparison with the values expected from
// a fresh start.
void EndToEndTest::applyingSettingsWritesTheFile() {
    LayOut({}, {});
    auto& player = *players_.emplace_back(std::make_unique<QProcess>());
    QVERIFY(StartPlayer(player));
    const Desktop desktop(PlayerEnvironment());
    QVERIFY(desktop.Click(*MainWindow(), SETTINGS_BUTTON.x(), SETTINGS_BUTTON.y()));
    const auto settings = desktop.WaitForWindow(QStringLiteral("播放设置"));
    QVERIFY(settings.has_value());
    QVERIFY(desktop.Click(*settings, 226, 129));  // 按钮设置

    QFile file(programDir_->filePath(QStringLiteral("config.ini")));
    QTRY_VERIFY_WITH_TIMEOUT(file.exists(), 5000);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    for (QString& line : lines) {
        line = line.trimmed();
    }
    QCOMPARE(lines,
             (QStringList{u"[mode]"_qs, u"pmd=0"_qs, u"[autorun]"_qs, u"par=0"_qs, u"[position]"_qs,
                          u"pos=7"_qs, u"[color]"_qs, u"cl1=16777215"_qs, u"cl2=12295509"_qs}));
}

// Closing with alt+F4 while a song plays must ask a question titled 警告. Escape answers No and
// leaves the player running; a second alt+F4 followed by Return answers Yes, and the player must
// exit with code 0.
void EndToEndTest::closingWhilePlayingAsks() {
    LayOut({Fixture(QStringLiteral("tone_440.mp3"))}, "[mode]\npmd=1\n[autorun]\npar=1\n");
    auto& player = *players_.emplace_back(std::make_unique<QProcess>());
    QVERIFY(StartPlayer(player));
    QTest::qWait(1500);  // the first progress tick starts the song
    const Desktop desktop(PlayerEnvironment());
    const auto main = MainWindow();

    QVERIFY(desktop.Key(*main, QStringLiteral("alt+F4")));
    auto question = desktop.WaitForWindow(QStringLiteral("警告"));
    QVERIFY(question.has_value());
    QVERIFY(desktop.Key(*question, QStringLiteral("Escape")));  // No
    QTest::qWait(500);
    QCOMPARE(player.state(), QProcess::Running);

    QVERIFY(desktop.Key(*MainWindow(), QStringLiteral("alt+F4")));
    question = desktop.WaitForWindow(QStringLiteral("警告"));
    QVERIFY(question.has_value());
    QVERIFY(desktop.Key(*question, QStringLiteral("Return")));  // Yes, the default
    QVERIFY(player.waitForFinished(10000));
    QCOMPARE(player.exitCode(), 0);
}

// Each row names a file in the program directory and the bytes written over it. The explicit sizes
// equal the literal lengths, so every byte, control bytes included, takes part in the later
// comparison.
void EndToEndTest::badFilesNeitherStopNorHurtThePlayer_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("garbage store")
        << SONG_DATABASE_NAME << QByteArray("not a database\x01\x02", 16);
    QTest::newRow("garbage settings")
        << u"config.ini"_qs << QByteArray("\xff\xfe[[pos=\n=\x01", 11);
}

// The bad file replaces the one LayOut wrote. The player must keep running for 1.5 s, and after it
// is terminated the file must be byte-for-byte unchanged: the player may neither die on the
// content nor overwrite it.
void EndToEndTest::badFilesNeitherStopNorHurtThePlayer() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    LayOut({}, {});
    const QString path = programDir_->filePath(file);
    QFile::remove(path);
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    auto& player = *players_.emplace_back(std::make_unique<QProcess>());
    QVERIFY(StartPlayer(player));
    QTest::qWait(1500);
    QCOMPARE(player.state(), QProcess::Running);
    player.terminate();
    player.waitForFinished(5000);
    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), content);
}

// The song is listed in the store and then deleted before the player starts. The player must keep
// running and must leave the store entry in place.
void EndToEndTest::aSongDeletedAfterImportIsSkippedQuietly() {
    QTemporaryDir music;
    const QString song = music.filePath(QStringLiteral("gone.mp3"));
    QVERIFY(QFile::copy(Fixture(QStringLiteral("tone_440.mp3")), song));
    LayOut({song}, "[mode]\npmd=1\n[autorun]\npar=1\n");
    QVERIFY(QFile::remove(song));
    auto& player = *players_.emplace_back(std::make_unique<QProcess>());
    QVERIFY(StartPlayer(player));
    // The file is gone: it fails to open and the next song is tried, quietly.
    QTest::qWait(3000);
    QCOMPARE(player.state(), QProcess::Running);
    QCOMPARE(StoredPaths(), QStringList{song});
}

// The sound server is stopped after 2 s of playing, and the player must still be running with its
// window 3 s later. The next test's init restarts the server.
void EndToEndTest::losingTheSoundServerWhilePlayingIsSurvived() {
    LayOut({Fixture(QStringLiteral("tone_440.mp3"))}, "[mode]\npmd=1\n[autorun]\npar=1\n");
    auto& player = *players_.emplace_back(std::make_unique<QProcess>());
    QVERIFY(StartPlayer(player));
    QTest::qWait(2000);
    sound_.Stop();
    QTest::qWait(3000);
    QCOMPARE(player.state(), QProcess::Running);
    QVERIFY(MainWindow().has_value());
}

// No autorun settings are laid out, and recording starts only once the window is up. The first
// list item holds the 2500 Hz song, so at least four 2500 Hz entries must appear and the 440 Hz
// song in the second item must never sound.
void EndToEndTest::doubleClickPlaysTheSongHeard() {
    LayOut({Fixture(QStringLiteral("tone_2500.mp3")), Fixture(QStringLiteral("tone_440.mp3"))}, {});
    auto& player = *players_.emplace_back(std::make_unique<QProcess>());
    QVERIFY(StartPlayer(player));
    Recorder recorder;
    QVERIFY(recorder.Start(PlayerEnvironment(), scratch_.filePath(QStringLiteral("click.raw"))));
    // The first item of 列表框歌曲 (249,7; 247 x 122).
    QVERIFY(Desktop(PlayerEnvironment()).DoubleClick(*MainWindow(), 300, 16));
    // Long enough for the first sound to come through a busy machine's server.
    QTest::qWait(5000);
    const std::vector<double> timeline = ToneTimeline(recorder.Stop(), TONES);
    QVERIFY(std::count(timeline.begin(), timeline.end(), 2500.0) >= 4);
    QCOMPARE(std::count(timeline.begin(), timeline.end(), 440.0), 0);
}

// Skipped where no tray host can be started. The icon is found by the name tunvell, and its screen
// position is used for later clicks.
void EndToEndTest::trayHidesShowsAndExitsWithoutAsking() {
    if (!display_.StartTray()) {
        QSKIP("no tray host can run here");
    }
    LayOut({Fixture(QStringLiteral("tone_440.mp3"))}, "[mode]\npmd=1\n[autorun]\npar=1\n");
    auto& player = *players_.emplace_back(std::make_unique<QProcess>());
    QVERIFY(StartPlayer(player));
    const Desktop desktop(PlayerEnvironment());
    const auto icon = desktop.TrayIcon(QStringLiteral("tunvell"));
    QVERIFY(icon.has_value());
    QTest::qWait(1500);  // playing by now

    // Paused, the spectrum stands still: it is on the screen, bars and all.
    QVERIFY(desktop.Click(*MainWindow(), PLAY_BUTTON.x(), PLAY_BUTTON.y()));
    QTest::qWait(500);
    const QImage paused = desktop.Picture(*MainWindow(), CANVAS_INTERIOR);
    QVERIFY(!paused.isNull());
    // An image the size of the picture, filled with its top-right pixel's colour. If the picture
    // differs from it, something besides background is drawn.
    QImage background(paused.size(), paused.format());
    background.fill(paused.pixel(paused.width() - 1, 0));  // the high bins never rise
    QVERIFY2(paused != background, "no bar on the spectrum");

    // Minimising hides the window; a left click on the icon brings it back,
    // with the still spectrum drawn again.
    QVERIFY(desktop.Minimise(*MainWindow()));
    QTRY_VERIFY_WITH_TIMEOUT(!desktop.WindowExists(QStringLiteral("Tunvell v3.6")), 5000);
    // Button 1 is the left click; the menu below uses button 3.
    QVERIFY(desktop.ClickScreen(*icon, 1));
    QVERIFY(desktop.WaitForWindow(QStringLiteral("Tunvell v3.6"), 5000).has_value());
    // Retried until the redrawn canvas equals the paused picture pixel for pixel, or 5 s pass.
    QTRY_COMPARE_WITH_TIMEOUT(desktop.Picture(*MainWindow(), CANVAS_INTERIOR), paused, 5000);

    // The right button opens the menu; its last entry, 退出, ends at once.
    QVERIFY(desktop.ClickScreen(*icon, 3));
    QTest::qWait(500);
    QVERIFY(desktop.KeyToFocus(QStringLiteral("Up")));
    QVERIFY(desktop.KeyToFocus(QStringLiteral("Return")));
    QVERIFY(player.waitForFinished(10000));
    QCOMPARE(player.exitCode(), 0);
    // Unlike closing with alt+F4 while playing, no 警告 question may be shown.
    QVERIFY(!desktop.WindowExists(QStringLiteral("警告")));
}

// Mounting needs privileges, so the test skips where mount fails. The scope guard unmounts lazily
// even when a check returns early. The binary, store and config are copied in, and the binary's
// mode is set before the remount, after which nothing on the mount can change.
void EndToEndTest::readOnlyProgramDirectoryLosesNothing() {
    // Root ignores file modes, so the directory is made read-only the way a
    // read-only medium is: a file system mounted read-only.
    QTemporaryDir mountPoint;
    if (!Run(QStringLiteral("mount"),
             {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
              QStringLiteral("size=64m"), QStringLiteral("tmpfs"), mountPoint.path()},
             PlayerEnvironment())) {
        QSKIP("cannot mount a file system here");
    }
    const auto unmount = qScopeGuard([&] {
        Run(QStringLiteral("umount"), {QStringLiteral("-l"), mountPoint.path()},
            PlayerEnvironment());
    });
    LayOut({Fixture(QStringLiteral("tone_440.mp3"))}, "[mode]\npmd=1\n[autorun]\npar=0\n");
    for (const QString& name : {u"tunvell"_qs, SONG_DATABASE_NAME, u"config.ini"_qs}) {
        QVERIFY(QFile::copy(programDir_->filePath(name), mountPoint.filePath(name)));
    }
    QFile::setPermissions(mountPoint.filePath(QStringLiteral("tunvell")),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    QVERIFY(Run(QStringLiteral("mount"),
                {QStringLiteral("-o"), QStringLiteral("remount,ro"), mountPoint.path()},
                PlayerEnvironment()));
    QFile config(mountPoint.filePath(QStringLiteral("config.ini")));
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray settingsBefore = config.readAll();
    config.close();

    // Started by hand rather than through StartPlayer, which always runs the binary in
    // programDir_; here the binary on the read-only mount is run.
    auto& player = *players_.emplace_back(std::make_unique<QProcess>());
    player.setProcessEnvironment(PlayerEnvironment());
    player.start(mountPoint.filePath(QStringLiteral("tunvell")), {});
    QVERIFY(player.waitForStarted(5000));
    const Desktop desktop(PlayerEnvironment());
    const auto main = MainWindow();
    QVERIFY(main.has_value());
    // Applying settings cannot save them; the player goes on all the same.
    QVERIFY(desktop.Click(*main, SETTINGS_BUTTON.x(), SETTINGS_BUTTON.y()));
    const auto settings = desktop.WaitForWindow(QStringLiteral("播放设置"));
    QVERIFY(settings.has_value());
    QVERIFY(desktop.Click(*settings, 226, 129));  // 按钮设置
    QTest::qWait(500);
    QCOMPARE(player.state(), QProcess::Running);
    // The settings file is read again and must hold exactly the bytes read before the player
    // started.
    QVERIFY(config.open(QIODevice::ReadOnly));
    QCOMPARE(config.readAll(), settingsBefore);
    player.kill();
    player.waitForFinished(5000);
}

// The suite only drives other processes, so a core application object is enough; RunSuite receives
// the flag set when the environment is missing.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    EndToEndTest test;
    return RunSuite(test, argc, argv, g_environmentMissing);
}

#include "test_e2e.moc"
