// The Windows build's portable folder under Wine, on a private display and
// sound server, checked from outside as on a user's machine. Skipped (77) when
// the folder has not been built (scripts/windows.sh) or Wine is missing.
#include <QtTest>

#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

#include "tests/e2e/e2e_session.h"

using namespace tunvell;
using namespace tunvell::e2e;

namespace {

bool g_environmentMissing = false;

const QString MAIN_TITLE = QStringLiteral("Tunvell v3.6");
// The volume slider's centre, in client coordinates of the main window.
const QPoint VOLUME_SLIDER(229, 54);
const QPoint REFRESH_BUTTON(503, 15);
const QPoint SCAN_BUTTON(503, 28);
const QPoint SETTINGS_BUTTON(503, 109);
const QPoint FIRST_SONG(300, 16);
// In the scan window and the settings window.
const QPoint CLEAR_STORE_BUTTON(274, 192);
const QPoint APPLY_BUTTON(226, 129);

// A folder's name of 40 Chinese characters: seven of them below a song make
// its path longer than 300 characters.
const QString LONG_NAME = QStringLiteral("音乐收藏夹里的歌曲按照歌手专辑年份整理好的文件夹名字很长很长很长很长很长的");

// How a Windows program names a file of this machine: Wine's drive Z: is
// the root.
QString WindowsPath(const QString& path) {
    return QStringLiteral("Z:") + QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text as UTF-16 with its byte-order mark, as Notepad saves "Unicode".
QByteArray Utf16(const QString& text, QSysInfo::Endian order) {
    QByteArray bytes;
    for (const QChar unit : QChar(0xFEFF) + text) {
        const char16_t value = unit.unicode();
        const char pair[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
        bytes.append(order == QSysInfo::LittleEndian ? pair[0] : pair[1]);
        bytes.append(order == QSysInfo::LittleEndian ? pair[1] : pair[0]);
    }
    return bytes;
}

// The paths in a song store, in stored order; nullopt when it cannot be read.
std::optional<QStringList> StoredPaths(const QString& store) {
    const auto out = Run(QStringLiteral("sqlite3"),
                         {QStringLiteral("-readonly"), store,
                          QStringLiteral("SELECT path FROM songs ORDER BY rowid;")},
                         QProcessEnvironment::systemEnvironment());
    if (!out) {
        return std::nullopt;
    }
    return out->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The player's two files in a folder, with their bytes, and the names of
// everything else there.
QMap<QString, QByteArray> Contents(const QString& folder) {
    QMap<QString, QByteArray> contents;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::NoDotAndDotDot)) {
        const bool ours = name == QLatin1String("name.edb") || name == QLatin1String("config.ini");
        contents.insert(name, ours ? FileBytes(QDir(folder).filePath(name)) : QByteArray());
    }
    return contents;
}

QMap<QString, QByteArray> PlayerFiles(const QString& folder) {
    QMap<QString, QByteArray> contents = Contents(folder);
    contents.removeIf([](const auto& entry) {
        return entry.key() != QLatin1String("name.edb") && entry.key() != QLatin1String("config.ini");
    });
    return contents;
}

QString PortableFolder() {
    const QString chosen = qEnvironmentVariable("TUNVELL_WINDOWS_PORTABLE");
    return chosen.isEmpty() ? QStringLiteral(TUNVELL_SOURCE_DIR "/build-windows/portable/tunvell")
                            : chosen;
}

// The fixture as a Windows program names it: Wine's drive Z: is the root.
QString WindowsFixture(const QString& name) {
    return QStringLiteral("Z:") +
           QDir::toNativeSeparators(QStringLiteral(TUNVELL_SOURCE_DIR "/tests/fixtures/") + name);
}

double Loudness(const std::vector<float>& samples, double from, double to) {
    const auto begin = static_cast<std::size_t>(from * 44100);
    const auto end = std::min(samples.size(), static_cast<std::size_t>(to * 44100));
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
}

}  // namespace

class WindowsEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void windowAppearsAndTheSongIsHeard();
    void secondStartShowsItsMessageAndLeavesTheFirstRunning();
    void volumeSliderSetsThePlayersOwnVolume();
    void withoutAMixerItSaysSoAndEnds();

    void portableCopyInChineseFoldersKeepsItsFilesBesideIt();
    void readOnlyCopyWorksFromAppData();
    void withoutAppDataTheSystemsRoamingFolderIsUsed();
    void notepadsUnicodeSettingsStayUnicode();
    void bigEndianSettingsAreNeverWritten();

private:
    enum class AppData { AsWineSetsIt, Set, Unset };
    struct Setup {
        QString program;  // the folder holding tunvell.exe
        bool readOnly = false;
        AppData appData = AppData::AsWineSetsIt;
        QString appDataFolder;  // for AppData::Set
    };
    // A copy of the portable folder in a folder named in Chinese.
    QString LayOutInChinese(const QByteArray& config = {});
    // A folder (typed in ASCII) whose song lies below folders named in
    // Chinese, its path beyond 300 characters; the song's Windows path.
    QString LongSongBelow(const QString& root, const QString& fixture);
    QProcessEnvironment ChineseEnvironment() const;
    QProcess& StartConfigured(const Setup& setup);
    void ApplySettings(const QString& main);
    bool ScanAndImportAll(const QString& main, const QString& folder);

    void LayOut(const QStringList& songs, const QByteArray& config);
    QProcess& StartPlayer();
    QProcess& StartPlayer(const QProcessEnvironment& environment);
    QProcessEnvironment Environment() const;
    std::optional<QString> MainWindow() const;
    bool ToneHeard(double hertz) const;

    QTemporaryDir scratch_;
    QString locales_;  // a zh_CN.UTF-8 locale built for the test; empty when none could be
    VirtualDisplay display_;
    SoundServer sound_;
    std::unique_ptr<QTemporaryDir> programDir_;
    std::vector<std::unique_ptr<QProcess>> players_;
};

QProcessEnvironment WindowsEndToEndTest::Environment() const {
    QProcessEnvironment environment = ClientEnvironment(display_, sound_);
    environment.insert(QStringLiteral("WINEPREFIX"), scratch_.filePath(QStringLiteral("wine")));
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree=;mshtml="));
    environment.remove(QStringLiteral("WINEPATH"));
    return environment;
}

void WindowsEndToEndTest::initTestCase() {
    if (!QFile::exists(PortableFolder() + QStringLiteral("/tunvell.exe")) ||
        QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty()) {
        g_environmentMissing = true;
        QSKIP("no Windows build or no Wine here");
    }
    if (!display_.Start(MakeRuntimeDirectory(scratch_.path(), QStringLiteral("xdg"))) ||
        !sound_.Start(scratch_.filePath(QStringLiteral("pulse")))) {
        g_environmentMissing = true;
        QSKIP("Xvfb or PulseAudio cannot start here");
    }
    // A Wine prefix of the test's own, made once for all cases.
    QVERIFY(Run(QStringLiteral("wineboot"), {QStringLiteral("--init")}, Environment(), 180000));
    QVERIFY(Run(QStringLiteral("wineserver"), {QStringLiteral("--wait")}, Environment(), 180000));
    // A Chinese Windows (code page 936) is what Wine makes of a Chinese locale;
    // the machine need not have one: the test builds its own.
    const QString locales = scratch_.filePath(QStringLiteral("locale"));
    if (QDir().mkpath(locales) &&
        Run(QStringLiteral("localedef"),
            {QStringLiteral("-i"), QStringLiteral("zh_CN"), QStringLiteral("-f"),
             QStringLiteral("UTF-8"), locales + QStringLiteral("/zh_CN.UTF-8")},
            Environment(), 120000)) {
        locales_ = locales;
    }
}

// The Chinese cases need the locale built above: without it Wine falls back
// to ASCII and cannot even name their folders.
#define RequireChineseLocale() \
    QVERIFY2(!locales_.isEmpty(), "no zh_CN.UTF-8 locale could be built (localedef, package locales)")

void WindowsEndToEndTest::init() {
    if (g_environmentMissing) {
        QSKIP("no Windows build, Wine, display or sound server");
    }
}

void WindowsEndToEndTest::cleanup() {
    KillProcesses(players_);
    // The named event lives in Wine's server: no process of a case may
    // outlive it.
    Run(QStringLiteral("wineserver"), {QStringLiteral("--kill")}, Environment());
    programDir_.reset();
}

void WindowsEndToEndTest::cleanupTestCase() {
    if (!g_environmentMissing) {
        Run(QStringLiteral("wineserver"), {QStringLiteral("--kill")}, Environment());
    }
}

void WindowsEndToEndTest::LayOut(const QStringList& songs, const QByteArray& config) {
    programDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(
        Run(QStringLiteral("cp"),
            {QStringLiteral("-a"), PortableFolder() + QStringLiteral("/."), programDir_->path()},
            Environment()));
    QVERIFY(WriteSongsAndSettings(programDir_->path(), songs, config));
}

QProcess& WindowsEndToEndTest::StartPlayer() {
    return StartPlayer(Environment());
}

QProcess& WindowsEndToEndTest::StartPlayer(const QProcessEnvironment& environment) {
    auto& player = *players_.emplace_back(std::make_unique<QProcess>());
    player.setProcessEnvironment(environment);
    player.setWorkingDirectory(QDir::tempPath());
    player.setStandardOutputFile(QProcess::nullDevice());
    player.setStandardErrorFile(
        scratch_.filePath(QStringLiteral("wine-%1.log").arg(players_.size())));
    player.start(QStringLiteral("wine"), {programDir_->filePath(QStringLiteral("tunvell.exe"))});
    return player;
}

std::optional<QString> WindowsEndToEndTest::MainWindow() const {
    return Desktop(Environment()).WaitForWindow(MAIN_TITLE, 60000);
}

bool WindowsEndToEndTest::ToneHeard(double hertz) const {
    return tunvell::e2e::ToneHeard(Environment(), scratch_.filePath(QStringLiteral("heard.raw")),
                                   hertz);
}

void WindowsEndToEndTest::windowAppearsAndTheSongIsHeard() {
    LayOut({WindowsFixture(QStringLiteral("tone_440.mp3"))}, "[mode]\npmd=1\n[autorun]\npar=1\n");
    QProcess& player = StartPlayer();
    QVERIFY(player.waitForStarted(5000));
    QVERIFY(MainWindow().has_value());
    QVERIFY(ToneHeard(440));
}

void WindowsEndToEndTest::secondStartShowsItsMessageAndLeavesTheFirstRunning() {
    LayOut({}, {});
    QProcess& first = StartPlayer();
    QVERIFY(first.waitForStarted(5000));
    QVERIFY(MainWindow().has_value());
    QProcess& second = StartPlayer();
    const Desktop desktop(Environment());
    const auto box = desktop.WaitForWindow(QStringLiteral("信息："), 60000);
    QVERIFY(box.has_value());
    QVERIFY(desktop.Key(*box, QStringLiteral("Return")));
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(MainWindow().has_value());
}

// Under Wine the mixer is this process's own volume: the song gets quieter,
// the machine's sink stays where it was.
void WindowsEndToEndTest::volumeSliderSetsThePlayersOwnVolume() {
    LayOut({WindowsFixture(QStringLiteral("tone_440.mp3"))}, "[mode]\npmd=1\n[autorun]\npar=1\n");
    const auto sinkVolume = [this] {
        return Run(QStringLiteral("pactl"),
                   {QStringLiteral("get-sink-volume"), QStringLiteral("nullsink")}, Environment())
            .value_or(QString());
    };
    const QString sinkBefore = sinkVolume();
    StartPlayer();
    const auto main = MainWindow();
    QVERIFY(main.has_value());
    QVERIFY(ToneHeard(440));
    Recorder recorder;
    QVERIFY(recorder.Start(Environment(), scratch_.filePath(QStringLiteral("volume.raw"))));
    QTest::qWait(2500);
    const Desktop desktop(Environment());
    QVERIFY(desktop.Click(*main, VOLUME_SLIDER.x(), VOLUME_SLIDER.y()));
    QVERIFY(desktop.Key(*main, QStringLiteral("Home")));  // the slider's minimum: 1
    QElapsedTimer sinceKey;
    sinceKey.start();
    QTest::qWait(3000);
    const std::vector<float> heard = recorder.Stop();
    const double seconds = static_cast<double>(heard.size()) / 44100;
    const double keyAt = seconds - static_cast<double>(sinceKey.elapsed()) / 1000;
    const double before = Loudness(heard, keyAt - 2, keyAt - 0.5);
    const double after = Loudness(heard, seconds - 1.5, seconds);
    QVERIFY2(before > 0.01, qPrintable(QString::number(before)));
    QVERIFY2(after < before / 100, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    QCOMPARE(sinkVolume(), sinkBefore);
}

// A machine without a sound device: Wine's audio drivers are switched off,
// so the multimedia mixer has no device 0 to open.
void WindowsEndToEndTest::withoutAMixerItSaysSoAndEnds() {
    LayOut({}, {});
    QProcessEnvironment environment = Environment();
    environment.insert(
        QStringLiteral("WINEDLLOVERRIDES"),
        QStringLiteral("mscoree=;mshtml=;winepulse.drv=;winealsa.drv=;wineoss.drv="));
    QProcess& player = StartPlayer(environment);
    QVERIFY(player.waitForStarted(5000));
    const Desktop desktop(environment);
    const auto box = desktop.WaitForWindow(QStringLiteral("音量控制"), 60000);
    QVERIFY(box.has_value());
    QVERIFY(desktop.Key(*box, QStringLiteral("Return")));
    QVERIFY(player.waitForFinished(20000));
}

QProcessEnvironment WindowsEndToEndTest::ChineseEnvironment() const {
    // Without the locale Wine would fall back to ASCII and could not even
    // name the Chinese folders: the system's own locale is kept then.
    QProcessEnvironment environment = Environment();
    if (!locales_.isEmpty()) {
        environment.remove(QStringLiteral("LC_ALL"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
        environment.insert(QStringLiteral("LOCPATH"), locales_);
    }
    return environment;
}

QString WindowsEndToEndTest::LayOutInChinese(const QByteArray& config) {
    programDir_ = std::make_unique<QTemporaryDir>();
    const QString program = programDir_->filePath(QStringLiteral("软件/tunvell"));
    if (!QDir().mkpath(program) ||
        !Run(QStringLiteral("cp"), {QStringLiteral("-a"), PortableFolder() + QStringLiteral("/."),
                                    program},
             Environment())) {
        return {};
    }
    if (!config.isEmpty()) {
        QFile file(QDir(program).filePath(QStringLiteral("config.ini")));
        if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) {
            return {};
        }
    }
    return program;
}

QString WindowsEndToEndTest::LongSongBelow(const QString& root, const QString& fixture) {
    QString folder = root + QStringLiteral("/歌手");
    for (int depth = 0; depth < 7; ++depth) {
        folder += QLatin1Char('/') + LONG_NAME;
    }
    const QString song = folder + QStringLiteral("/晴天.mp3");
    if (!QDir().mkpath(folder) ||
        !QFile::copy(QStringLiteral(TUNVELL_SOURCE_DIR "/tests/fixtures/") + fixture, song)) {
        return {};
    }
    return WindowsPath(song);
}

// The player as the setup asks, on the Chinese system. Wine sets %APPDATA%
// from its registry whatever the environment says, and only for the session
// its server runs: the server is started first, kept running, and the
// registry set then. A read-only folder is a read-only mount in a mount
// namespace of the player's own (Wine ignores the file's Windows rights, and
// root may write anything else); Wine's server opens the files, so it starts
// inside that namespace too.
QProcess& WindowsEndToEndTest::StartConfigured(const Setup& setup) {
    QString script = QStringLiteral("wineserver -k 2>/dev/null; wineserver -w\n");
    if (setup.readOnly) {
        script += QStringLiteral("mount --bind -o ro \"$1\" \"$1\" || exit 90\n");
    }
    script += QStringLiteral("wineserver -p || exit 91\n");
    const QString key = QStringLiteral("'HKCU\\Volatile Environment' /v APPDATA");
    if (setup.appData == AppData::Set) {
        script += QStringLiteral("wine reg add %1 /d \"$2\" /f >/dev/null 2>&1 || exit 92\n").arg(key);
    } else if (setup.appData == AppData::Unset) {
        script += QStringLiteral("wine reg delete %1 /f >/dev/null 2>&1 || exit 93\n").arg(key);
    }
    script += QStringLiteral("exec wine \"$3\"\n");
    QStringList arguments{QStringLiteral("sh"),
                          QStringLiteral("-c"),
                          script,
                          QStringLiteral("sh"),
                          setup.program,
                          WindowsPath(setup.appDataFolder),
                          QDir(setup.program).filePath(QStringLiteral("tunvell.exe"))};
    if (setup.readOnly) {
        arguments.prepend(QStringLiteral("--mount"));
    }
    auto& player = *players_.emplace_back(std::make_unique<QProcess>());
    player.setProcessEnvironment(ChineseEnvironment());
    player.setWorkingDirectory(QDir::tempPath());
    player.setStandardOutputFile(QProcess::nullDevice());
    player.setStandardErrorFile(
        scratch_.filePath(QStringLiteral("wine-%1.log").arg(players_.size())));
    player.start(setup.readOnly ? QStringLiteral("unshare") : arguments.takeFirst(), arguments);
    return player;
}

void WindowsEndToEndTest::ApplySettings(const QString& main) {
    const Desktop desktop(Environment());
    QVERIFY(desktop.Click(main, SETTINGS_BUTTON.x(), SETTINGS_BUTTON.y()));
    const auto settings = desktop.WaitForWindow(QStringLiteral("播放设置"), 20000);
    QVERIFY(settings.has_value());
    QVERIFY(desktop.Click(*settings, APPLY_BUTTON.x(), APPLY_BUTTON.y()));
    QTest::qWait(1000);
    QVERIFY(desktop.Key(*settings, QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(!desktop.WindowExists(QStringLiteral("播放设置")), 10000);
}

// Scans and imports the folder; true when the scan window closed by itself
// after its countdown, the import having raised no box.
bool WindowsEndToEndTest::ScanAndImportAll(const QString& main, const QString& folder) {
    const Desktop desktop(Environment());
    if (!ScanAndImport(desktop, main, folder)) {
        return false;
    }
    for (int waited = 0; waited < 20000; waited += 250) {
        if (desktop.WindowExists(QStringLiteral("提示"))) {
            return false;
        }
        if (!desktop.WindowExists(QStringLiteral("扫描文件"))) {
            return true;
        }
        QTest::qWait(250);
    }
    return false;
}

// Everything named in Chinese, the song's path beyond 300 characters: the
// whole round of a user's first day, and the files stay beside the program.
void WindowsEndToEndTest::portableCopyInChineseFoldersKeepsItsFilesBesideIt() {
    RequireChineseLocale();
    const QString program = LayOutInChinese();
    QVERIFY(!program.isEmpty());
    const QString music = programDir_->filePath(QStringLiteral("music"));
    const QString song = LongSongBelow(music, QStringLiteral("tone_440.mp3"));
    QVERIFY(song.size() > 300);
    const QString appData = programDir_->filePath(QStringLiteral("用户/漫游"));
    QProcess& player = StartConfigured({program, false, AppData::Set, appData});
    QVERIFY(player.waitForStarted(5000));
    const auto main = MainWindow();
    QVERIFY(main.has_value());
    const Desktop desktop(Environment());
    const QString store = QDir(program).filePath(QStringLiteral("name.edb"));

    QVERIFY(ScanAndImportAll(*main, WindowsPath(music)));
    QCOMPARE(StoredPaths(store), std::optional(QStringList{song}));

    QVERIFY(desktop.Click(*main, REFRESH_BUTTON.x(), REFRESH_BUTTON.y()));
    QTest::qWait(500);
    QVERIFY(desktop.DoubleClick(*main, FIRST_SONG.x(), FIRST_SONG.y()));
    QVERIFY(ToneHeard(440));

    ApplySettings(*main);
    const QByteArray settings = FileBytes(QDir(program).filePath(QStringLiteral("config.ini")));
    QVERIFY2(settings.startsWith("[mode]\r\npmd="), settings.constData());

    QVERIFY(desktop.Click(*main, SCAN_BUTTON.x(), SCAN_BUTTON.y()));
    const auto scan = desktop.WaitForWindow(QStringLiteral("扫描文件"), 20000);
    QVERIFY(scan.has_value());
    QVERIFY(desktop.Click(*scan, CLEAR_STORE_BUTTON.x(), CLEAR_STORE_BUTTON.y()));
    const auto question = desktop.WaitForWindow(QStringLiteral("提醒"), 20000);
    QVERIFY(question.has_value());
    QVERIFY(desktop.Key(*question, QStringLiteral("Return")));  // Yes
    QTRY_COMPARE_WITH_TIMEOUT(StoredPaths(store), std::optional(QStringList()), 10000);

    QCOMPARE(player.state(), QProcess::Running);
    QVERIFY(!QFileInfo::exists(appData));
}

// A copy unpacked where the user may not write (as Program Files is): the
// list and the settings come from %APPDATA%\tunvell, copied once from the
// program folder, whose files stay as they were.
void WindowsEndToEndTest::readOnlyCopyWorksFromAppData() {
    RequireChineseLocale();
    if (!Run(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("true")},
             Environment())) {
        QSKIP("no mount namespace here (needs root)");
    }
    const QByteArray config = "; 设置\r\n[position]\r\npos=3\r\n";
    const QString program = LayOutInChinese(config);
    QVERIFY(!program.isEmpty());
    const QString first =
        LongSongBelow(programDir_->filePath(QStringLiteral("old")), QStringLiteral("tone_440.mp3"));
    QVERIFY(WriteSongsAndSettings(program, {first}, {}));
    const QMap<QString, QByteArray> before = Contents(program);
    const QString music = programDir_->filePath(QStringLiteral("music"));
    const QString second = LongSongBelow(music, QStringLiteral("tone_1000.mp3"));
    const QString roaming = programDir_->filePath(QStringLiteral("用户/漫游"));
    const QString files = roaming + QStringLiteral("/tunvell");

    QProcess& player = StartConfigured({program, true, AppData::Set, roaming});
    QVERIFY(player.waitForStarted(5000));
    const auto main = MainWindow();
    QVERIFY(main.has_value());
    const Desktop desktop(Environment());
    QCOMPARE(Contents(files), PlayerFiles(program));

    // The list is the copied one, and its song plays.
    QVERIFY(desktop.DoubleClick(*main, FIRST_SONG.x(), FIRST_SONG.y()));
    QVERIFY(ToneHeard(440));

    QVERIFY(ScanAndImportAll(*main, WindowsPath(music)));
    QCOMPARE(StoredPaths(files + QStringLiteral("/name.edb")),
             std::optional(QStringList{first, second}));

    ApplySettings(*main);
    const QByteArray settings = FileBytes(files + QStringLiteral("/config.ini"));
    QVERIFY2(settings.startsWith(config.left(config.indexOf("pos="))), settings.constData());
    QVERIFY2(settings.contains("pos=3\r\n[mode]\r\npmd="), settings.constData());

    QCOMPARE(Contents(program), before);
    QCOMPARE(player.state(), QProcess::Running);
}

// Wine's own roaming folder, as the system records it, when %APPDATA% is
// not set: the installer's copy (no file beside tunvell.exe) saves there.
void WindowsEndToEndTest::withoutAppDataTheSystemsRoamingFolderIsUsed() {
    RequireChineseLocale();
    const QString program = LayOutInChinese();
    QVERIFY(!program.isEmpty());
    QVERIFY(QFile::remove(QDir(program).filePath(QStringLiteral("name.edb"))));
    const QMap<QString, QByteArray> before = Contents(program);
    const QString users = scratch_.filePath(QStringLiteral("wine/drive_c/users"));
    const auto saved = [&users] {
        QStringList found;
        for (const QString& user : QDir(users).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString file =
                users + QLatin1Char('/') + user + QStringLiteral("/AppData/Roaming/tunvell/config.ini");
            if (QFileInfo::exists(file)) {
                found.append(file);
            }
        }
        return found;
    };
    QCOMPARE(saved(), QStringList());

    QProcess& player = StartConfigured({program, false, AppData::Unset, {}});
    QVERIFY(player.waitForStarted(5000));
    const auto main = MainWindow();
    QVERIFY(main.has_value());
    ApplySettings(*main);

    const QStringList files = saved();
    QCOMPARE(files.size(), 1);
    QVERIFY(FileBytes(files.front()).startsWith("[mode]\r\npmd="));
    QCOMPARE(Contents(program), before);
    QVERIFY(QFile::remove(files.front()));
}

// Notepad's "Unicode": the values are read (auto-play starts the song), and
// the save edits the file as UTF-16 LE, keeping everything else.
void WindowsEndToEndTest::notepadsUnicodeSettingsStayUnicode() {
    RequireChineseLocale();
    const QString comment = QStringLiteral("; 播放器的设置，用记事本保存为 Unicode\r\n");
    const QString before = comment +
                           QStringLiteral("[mode]\r\npmd=\"1\"\r\n[autorun]\r\npar='1'\r\n"
                                          "[position]\r\npos=3\r\n[自己的]\r\n名字=张三\r\n");
    const QString program = LayOutInChinese(Utf16(before, QSysInfo::LittleEndian));
    QVERIFY(!program.isEmpty());
    const QString song =
        LongSongBelow(programDir_->filePath(QStringLiteral("old")), QStringLiteral("tone_440.mp3"));
    QVERIFY(WriteSongsAndSettings(program, {song}, {}));

    QProcess& player = StartConfigured({program, false, AppData::AsWineSetsIt, {}});
    QVERIFY(player.waitForStarted(5000));
    const auto main = MainWindow();
    QVERIFY(main.has_value());
    QVERIFY(ToneHeard(440));

    ApplySettings(*main);
    // The window showed loop, auto-play and width 3, and saved them unquoted.
    const QString after = comment +
                          QStringLiteral("[mode]\r\npmd=1\r\n[autorun]\r\npar=1\r\n"
                                         "[position]\r\npos=3\r\n[自己的]\r\n名字=张三\r\n"
                                         "[color]\r\ncl1=16777215\r\ncl2=12295509\r\n");
    QCOMPARE(FileBytes(QDir(program).filePath(QStringLiteral("config.ini"))),
             Utf16(after, QSysInfo::LittleEndian));
    QCOMPARE(player.state(), QProcess::Running);
}

// UTF-16 BE is read but never written: the save fails and the file stays.
void WindowsEndToEndTest::bigEndianSettingsAreNeverWritten() {
    RequireChineseLocale();
    const QByteArray config =
        Utf16(QStringLiteral("; 大端\r\n[position]\r\npos=3\r\n"), QSysInfo::BigEndian);
    const QString program = LayOutInChinese(config);
    QVERIFY(!program.isEmpty());
    const QMap<QString, QByteArray> before = Contents(program);

    QProcess& player = StartConfigured({program, false, AppData::AsWineSetsIt, {}});
    QVERIFY(player.waitForStarted(5000));
    const auto main = MainWindow();
    QVERIFY(main.has_value());
    ApplySettings(*main);

    QCOMPARE(Contents(program), before);
    QCOMPARE(player.state(), QProcess::Running);
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    WindowsEndToEndTest test;
    return RunSuite(test, argc, argv, g_environmentMissing);
}

#include "test_e2e_windows.moc"
