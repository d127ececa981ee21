// The player installed the way a package installs it, run by a normal user:
// nothing beside the binary, a prefix the user cannot write, and the user's
// own home and XDG folders.
#include <QtTest>

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>

#include "library/song_database.h"
#include "tests/e2e/e2e_session.h"

using namespace tunvell;
using namespace tunvell::e2e;

namespace {

// Exit code that CTest reports as "skipped".
bool g_environmentMissing = false;

// The account a normal user's programs run as when the suite runs as root.
constexpr int NOBODY = 65534;

const std::vector<double> TONES = {440, 1000, 2500};

// Client coordinates of a control's centre in the main window.
const QPoint REFRESH_BUTTON(503, 15);
const QPoint SETTINGS_BUTTON(503, 109);
const QPoint FIRST_SONG(300, 16);

bool RunningAsRoot() {
    return geteuid() == 0;
}

// Every file and folder below `root`, with its size, so that a change shows.
QStringList Listing(const QString& root) {
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries.append(it.filePath() + QLatin1Char(' ') + QString::number(it.fileInfo().size()));
    }
    entries.sort();
    return entries;
}

}  // namespace

class InstalledCopyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void aNormalUserScansImportsPlaysAndSavesIntoTheXdgFolders();
    void unusableXdgFoldersStillStartAndWriteNothingElsewhere();

private:
    // A fresh home for the user: HOME, the XDG folders and a folder to start in.
    void MakeHome();
    // Hands a path to the user who runs the player.
    bool GiveToUser(const QString& path) const;
    bool StartPlayer(QProcess& player);
    QProcessEnvironment PlayerEnvironment() const;
    QProcessEnvironment HarnessEnvironment() const { return ClientEnvironment(display_, sound_); }
    std::optional<QString> MainWindow() const;
    // What the user's home holds, but for the caches and runtime files that any
    // program of the session may leave.
    QStringList HomeFiles() const;
    QString Binary() const { return prefix_ + QStringLiteral("/bin/tunvell"); }

    QTemporaryDir scratch_;
    VirtualDisplay display_;
    SoundServer sound_;
    QString prefix_;
    QStringList installed_;
    std::unique_ptr<QTemporaryDir> home_;
    QProcessEnvironment userVariables_;
    std::vector<std::unique_ptr<QProcess>> players_;
};

void InstalledCopyTest::initTestCase() {
    // The user must reach everything below the scratch folder but own none of it.
    QFile::setPermissions(scratch_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::ExeOther |
                                               QFile::ReadGroup | QFile::ExeGroup);
    if (!display_.Start(MakeRuntimeDirectory(scratch_.path(), QStringLiteral("xdg")))) {
        g_environmentMissing = true;
        QSKIP("Xvfb cannot start here");
    }
    const QString pulse = scratch_.filePath(QStringLiteral("pulse"));
    if (!sound_.Start(pulse)) {
        g_environmentMissing = true;
        QSKIP("PulseAudio cannot start here");
    }
    // The server's socket takes anyone; its private folder only needs to let
    // the user through to it.
    for (const QString& folder : {pulse, pulse + QStringLiteral("/runtime")}) {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ExeGroup |
                                                  QFile::ExeOther));
    }

    prefix_ = scratch_.filePath(QStringLiteral("prefix"));
    QVERIFY(Run(QStringLiteral(TUNVELL_CMAKE),
                {QStringLiteral("--install"), QStringLiteral(TUNVELL_BUILD_DIR),
                 QStringLiteral("--prefix"), prefix_},
                QProcessEnvironment::systemEnvironment(), 60000));
    QVERIFY(QFileInfo(Binary()).isExecutable());
    installed_ = Listing(prefix_);
    QVERIFY2(!installed_.join(QLatin1Char('\n')).contains(SONG_DATABASE_NAME),
             qPrintable(installed_.join(QLatin1Char('\n'))));
    // A system-wide install: the user may read and run it, never write it.
    QVERIFY(Run(QStringLiteral("chmod"),
                {QStringLiteral("-R"), QStringLiteral("a-w,a+rX"), prefix_},
                QProcessEnvironment::systemEnvironment()));
}

void InstalledCopyTest::init() {
    if (g_environmentMissing) {
        QSKIP("no display or sound server");
    }
    MakeHome();
}

void InstalledCopyTest::cleanup() {
    KillProcesses(players_);
    home_.reset();
    // Whatever a test did, the install is as it was.
    QCOMPARE(Listing(prefix_), installed_);
}

void InstalledCopyTest::MakeHome() {
    home_ = std::make_unique<QTemporaryDir>(scratch_.filePath(QStringLiteral("home-XXXXXX")));
    const QDir home(home_->path());
    for (const char* folder : {"config", "data", "cache", "start"}) {
        QVERIFY(home.mkpath(QString::fromLatin1(folder)));
    }
    const QString runtime = MakeRuntimeDirectory(home.path(), QStringLiteral("runtime"));
    QVERIFY(GiveToUser(home.path()));
    userVariables_ = QProcessEnvironment();
    userVariables_.insert(QStringLiteral("HOME"), home.path());
    userVariables_.insert(QStringLiteral("XDG_CONFIG_HOME"),
                          home.filePath(QStringLiteral("config")));
    userVariables_.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    userVariables_.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    userVariables_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
}

bool InstalledCopyTest::GiveToUser(const QString& path) const {
    if (!RunningAsRoot()) {
        return true;  // the suite's own user is a normal user already
    }
    return Run(QStringLiteral("chown"),
               {QStringLiteral("-R"), QStringLiteral("%1:%1").arg(NOBODY), path},
               QProcessEnvironment::systemEnvironment())
        .has_value();
}

QProcessEnvironment InstalledCopyTest::PlayerEnvironment() const {
    QProcessEnvironment environment = HarnessEnvironment();
    environment.insert(userVariables_);
    return environment;
}

bool InstalledCopyTest::StartPlayer(QProcess& player) {
    player.setProcessEnvironment(PlayerEnvironment());
    player.setWorkingDirectory(home_->filePath(QStringLiteral("start")));
    if (RunningAsRoot()) {
        player.start(
            QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=%1").arg(NOBODY), QStringLiteral("--regid=%1").arg(NOBODY),
             QStringLiteral("--clear-groups"), QStringLiteral("--"), Binary()});
    } else {
        player.start(Binary(), {});
    }
    return player.waitForStarted(5000) && MainWindow().has_value();
}

std::optional<QString> InstalledCopyTest::MainWindow() const {
    return Desktop(HarnessEnvironment()).WaitForWindow(QStringLiteral("Tunvell v3.6"));
}

QStringList InstalledCopyTest::HomeFiles() const {
    QStringList files = Listing(home_->path());
    files.removeIf([this](const QString& entry) {
        return entry.startsWith(home_->filePath(QStringLiteral("cache"))) ||
               entry.startsWith(home_->filePath(QStringLiteral("runtime")));
    });
    return files;
}

void InstalledCopyTest::aNormalUserScansImportsPlaysAndSavesIntoTheXdgFolders() {
    const QString music = home_->filePath(QStringLiteral("music"));
    QVERIFY(QDir().mkpath(music));
    for (const QString& name : {u"tone_440.mp3"_qs, u"tone_1000.mp3"_qs}) {
        QVERIFY(QFile::copy(Fixture(name), QDir(music).filePath(name)));
    }
    QVERIFY(GiveToUser(music));
    auto& player = *players_.emplace_back(std::make_unique<QProcess>());
    QVERIFY(StartPlayer(player));
    const QString dataFolder = home_->filePath(QStringLiteral("data/tunvell"));
    const QString store = QDir(dataFolder).filePath(SONG_DATABASE_NAME);
    const QString settings = home_->filePath(QStringLiteral("config/tunvell/config.ini"));
    // The data folder is made at start-up; the store only by the import.
    QVERIFY(QFileInfo(dataFolder).isDir());
    QVERIFY(!QFileInfo::exists(store));
    QVERIFY(!QFileInfo::exists(settings));

    // Scan and import.
    const Desktop desktop(HarnessEnvironment());
    const auto scan = ScanAndImport(desktop, *MainWindow(), music);
    QVERIFY(scan.has_value());
    QTRY_VERIFY_WITH_TIMEOUT(!desktop.WindowExists(QStringLiteral("扫描文件")), 12000);
    const auto stored =
        Run(QStringLiteral("sqlite3"),
            {store, QStringLiteral("SELECT path FROM songs ORDER BY path;")}, HarnessEnvironment());
    QVERIFY(stored.has_value());
    QCOMPARE(stored->split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QDir(music).filePath(u"tone_1000.mp3"_qs),
                          QDir(music).filePath(u"tone_440.mp3"_qs)}));

    // Refresh, then play the first song: it is heard.
    QVERIFY(desktop.Click(*MainWindow(), REFRESH_BUTTON.x(), REFRESH_BUTTON.y()));
    QTest::qWait(300);
    Recorder recorder;
    QVERIFY(recorder.Start(HarnessEnvironment(), home_->filePath(QStringLiteral("heard.raw"))));
    QVERIFY(desktop.DoubleClick(*MainWindow(), FIRST_SONG.x(), FIRST_SONG.y()));
    QTest::qWait(2500);
    const std::vector<double> timeline = ToneTimeline(recorder.Stop(), TONES);
    const auto heard = std::count_if(timeline.begin(), timeline.end(),
                                     [](double tone) { return tone == 440 || tone == 1000; });
    QVERIFY2(heard >= 4, qPrintable(QString::number(heard)));

    // Apply the settings: config.ini appears in the settings folder.
    QVERIFY(desktop.Click(*MainWindow(), SETTINGS_BUTTON.x(), SETTINGS_BUTTON.y()));
    const auto settingsWindow = desktop.WaitForWindow(QStringLiteral("播放设置"));
    QVERIFY(settingsWindow.has_value());
    QVERIFY(desktop.Click(*settingsWindow, 226, 129));  // 按钮设置
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(settings), 5000);
    QFile written(settings);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY2(written.readAll().contains("[mode]"), "not the settings");

    // Nothing in the folder the player was started from.
    QCOMPARE(Listing(home_->filePath(QStringLiteral("start"))), QStringList());
    QCOMPARE(player.state(), QProcess::Running);
}

void InstalledCopyTest::unusableXdgFoldersStillStartAndWriteNothingElsewhere() {
    // Both variables name files, so neither folder can be made below them.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const QString file = home_->filePath(QString::fromLatin1(name));
        QFile blocker(file);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(GiveToUser(file));
        userVariables_.insert(QString::fromLatin1(name), file);
    }
    const QString music = home_->filePath(QStringLiteral("music"));
    QVERIFY(QDir().mkpath(music));
    QVERIFY(QFile::copy(Fixture(u"tone_440.mp3"_qs), QDir(music).filePath(u"tone_440.mp3"_qs)));
    QVERIFY(GiveToUser(music));
    const QStringList homeBefore = HomeFiles();

    auto& player = *players_.emplace_back(std::make_unique<QProcess>());
    QVERIFY(StartPlayer(player));
    const Desktop desktop(HarnessEnvironment());

    // The import cannot make its store and says so.
    const auto scan = ScanAndImport(desktop, *MainWindow(), music);
    QVERIFY(scan.has_value());
    const auto box = desktop.WaitForWindow(QStringLiteral("提示"));
    QVERIFY(box.has_value());
    QVERIFY(desktop.Key(*box, QStringLiteral("Return")));
    QVERIFY(desktop.Key(*scan, QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(!desktop.WindowExists(QStringLiteral("扫描文件")), 5000);

    // The settings cannot be saved; the window says so and the player goes on.
    QVERIFY(desktop.Click(*MainWindow(), SETTINGS_BUTTON.x(), SETTINGS_BUTTON.y()));
    const auto settingsWindow = desktop.WaitForWindow(QStringLiteral("播放设置"));
    QVERIFY(settingsWindow.has_value());
    QVERIFY(desktop.Click(*settingsWindow, 226, 129));  // 按钮设置
    QTest::qWait(500);
    QCOMPARE(player.state(), QProcess::Running);

    // Nothing was written anywhere in the user's home, the start folder included.
    QCOMPARE(HomeFiles(), homeBefore);
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    InstalledCopyTest test;
    return RunSuite(test, argc, argv, g_environmentMissing);
}

#include "test_e2e_installed.moc"
