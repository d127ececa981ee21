// The Windows installer under Wine, as an administrator and then a user meet
// it: a silent install into Program Files, the Start-menu entry and the entry
// in "Apps & features", the installed player keeping its files in
// %APPDATA%\tunvell\, and a silent uninstall that leaves those files alone.
// Skipped (77) when the installer has not been built (scripts/windows.sh) or
// Wine is missing.
#include <QtTest>

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/e2e/e2e_session.h"

using namespace tunvell;
using namespace tunvell::e2e;

namespace {

bool g_environmentMissing = false;

const QString MAIN_TITLE = QStringLiteral("Tunvell v3.6");
const QString UNINSTALL_KEY =
    QStringLiteral("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tunvell");
// Client coordinates of a control's centre.
const QPoint SETTINGS_BUTTON(503, 109);  // main window
const QPoint APPLY_BUTTON(226, 129);     // settings window, "应用设置"

QString PortableFolder() {
    return QStringLiteral(TUNVELL_SOURCE_DIR "/build-windows/portable/tunvell");
}

QString Installer() {
    return QStringLiteral(TUNVELL_SOURCE_DIR "/build-windows/portable/tunvell-3.6.0-setup.exe");
}

// Every file below `root`, relative to it.
QStringList Files(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(root).relativeFilePath(it.next()));
    }
    files.sort();
    return files;
}

}  // namespace

class WindowsInstallerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void installsPlaysKeepsFilesInAppDataAndUninstalls();

private:
    QProcessEnvironment Environment() const;
    QString DriveC(const QString& path) const;
    std::optional<QString> Registry(const QString& value) const;
    bool ToneHeard(double hertz) const;

    QTemporaryDir scratch_;
    VirtualDisplay display_;
    SoundServer sound_;
    std::vector<std::unique_ptr<QProcess>> players_;
};

QProcessEnvironment WindowsInstallerTest::Environment() const {
    QProcessEnvironment environment = ClientEnvironment(display_, sound_);
    environment.insert(QStringLiteral("WINEPREFIX"), scratch_.filePath(QStringLiteral("wine")));
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree=;mshtml="));
    environment.remove(QStringLiteral("WINEPATH"));
    return environment;
}

// A path on the prefix's drive C:, as the Linux side sees it.
QString WindowsInstallerTest::DriveC(const QString& path) const {
    return scratch_.filePath(QStringLiteral("wine/drive_c/") + path);
}

// One value of the uninstall entry, as `reg query` prints it in the 64-bit view.
std::optional<QString> WindowsInstallerTest::Registry(const QString& value) const {
    const auto output = Run(QStringLiteral("wine"),
                            {QStringLiteral("reg"), QStringLiteral("query"), UNINSTALL_KEY,
                             QStringLiteral("/v"), value, QStringLiteral("/reg:64")},
                            Environment(), 60000);
    if (!output) {
        return std::nullopt;
    }
    for (const QString& line : output->split(QLatin1Char('\n'))) {
        const QStringList fields = line.trimmed().split(QStringLiteral("    "), Qt::SkipEmptyParts);
        if (fields.size() == 3 && fields[0] == value) {
            return fields[2].trimmed();
        }
    }
    return std::nullopt;
}

void WindowsInstallerTest::initTestCase() {
    if (!QFile::exists(Installer()) ||
        QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty()) {
        g_environmentMissing = true;
        QSKIP("no Windows installer or no Wine here");
    }
    if (const auto problem = StartDesktop(display_, sound_, scratch_.path())) {
        g_environmentMissing = true;
        QSKIP(qPrintable(*problem));
    }
    QVERIFY(Run(QStringLiteral("wineboot"), {QStringLiteral("--init")}, Environment(), 180000));
    QVERIFY(Run(QStringLiteral("wineserver"), {QStringLiteral("--wait")}, Environment(), 180000));
}

void WindowsInstallerTest::cleanupTestCase() {
    KillProcesses(players_);
    if (!g_environmentMissing) {
        Run(QStringLiteral("wineserver"), {QStringLiteral("--kill")}, Environment());
    }
}

bool WindowsInstallerTest::ToneHeard(double hertz) const {
    return tunvell::e2e::ToneHeard(Environment(), scratch_.filePath(QStringLiteral("heard.raw")),
                                   hertz);
}

void WindowsInstallerTest::installsPlaysKeepsFilesInAppDataAndUninstalls() {
    // A silent install, as an administrator runs it.
    const QString windowsInstaller =
        QStringLiteral("Z:") + QDir::toNativeSeparators(Installer());
    QVERIFY(Run(QStringLiteral("wine"), {windowsInstaller, QStringLiteral("/S")}, Environment(),
                180000));
    Run(QStringLiteral("wineserver"), {QStringLiteral("--wait")}, Environment(), 60000);

    // The program's own files and the uninstaller, nothing else: no song store.
    const QString installed = DriveC(QStringLiteral("Program Files/Tunvell"));
    QStringList expected = Files(PortableFolder());
    expected.removeAll(QStringLiteral("name.edb"));
    expected.append(QStringLiteral("uninstall.exe"));
    expected.sort();
    QCOMPARE(Files(installed), expected);
    const QString shortcut =
        DriveC(QStringLiteral("ProgramData/Microsoft/Windows/Start Menu/Programs/Tunvell.lnk"));
    QVERIFY(QFile::exists(shortcut));

    // The entry in "Apps & features".
    const struct {
        QString value;
        QString expected;
    } entries[] = {
        {QStringLiteral("DisplayName"), QStringLiteral("Tunvell")},
        {QStringLiteral("DisplayVersion"), QStringLiteral("3.6.0")},
        {QStringLiteral("Publisher"), QStringLiteral("Tunvell developers")},
        {QStringLiteral("DisplayIcon"), QStringLiteral("C:\\Program Files\\Tunvell\\tunvell.exe,0")},
        {QStringLiteral("UninstallString"),
         QStringLiteral("\"C:\\Program Files\\Tunvell\\uninstall.exe\"")},
    };
    for (const auto& entry : entries) {
        QCOMPARE(Registry(entry.value).value_or(QStringLiteral("(missing)")), entry.expected);
    }
    const auto size = Registry(QStringLiteral("EstimatedSize"));
    QVERIFY(size.has_value());
    QVERIFY2(size->toUInt(nullptr, 0) > 1000, qPrintable(*size));

    // The user's files live in %APPDATA%\tunvell\: a song list there is the
    // one the installed player plays.
    const QString users = DriveC(QStringLiteral("users"));
    QStringList accounts = QDir(users).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    accounts.removeAll(QStringLiteral("Public"));
    QCOMPARE(accounts.size(), 1);
    const QString appData =
        QDir(users).filePath(accounts.first() + QStringLiteral("/AppData/Roaming/tunvell"));
    QVERIFY(QDir().mkpath(appData));
    const QString song = QStringLiteral("Z:") +
                         QDir::toNativeSeparators(
                             QStringLiteral(TUNVELL_SOURCE_DIR "/tests/fixtures/tone_440.mp3"));
    QVERIFY(WriteSongsAndSettings(appData, {song}, "[mode]\npmd=1\n[autorun]\npar=1\n"));

    auto& player = *players_.emplace_back(std::make_unique<QProcess>());
    player.setProcessEnvironment(Environment());
    player.setWorkingDirectory(QDir::tempPath());
    player.setStandardOutputFile(QProcess::nullDevice());
    player.setStandardErrorFile(scratch_.filePath(QStringLiteral("player.log")));
    player.start(QStringLiteral("wine"),
                 {QStringLiteral("C:\\Program Files\\Tunvell\\tunvell.exe")});
    QVERIFY(player.waitForStarted(5000));
    const Desktop desktop(Environment());
    const auto main = desktop.WaitForWindow(MAIN_TITLE, 60000);
    QVERIFY(main.has_value());
    QVERIFY(ToneHeard(440));

    // "应用设置" writes all five keys into the same folder.
    QVERIFY(desktop.Click(*main, SETTINGS_BUTTON.x(), SETTINGS_BUTTON.y()));
    const auto settings = desktop.WaitForWindow(QStringLiteral("播放设置"), 30000);
    QVERIFY(settings.has_value());
    QVERIFY(desktop.Click(*settings, APPLY_BUTTON.x(), APPLY_BUTTON.y()));
    const QString config = QDir(appData).filePath(QStringLiteral("config.ini"));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile file(config);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("cl2=");
        }(),
        10000);
    QCOMPARE(Files(installed), expected);
    KillProcesses(players_);
    Run(QStringLiteral("wineserver"), {QStringLiteral("--kill")}, Environment());

    // A silent uninstall: it copies itself away and ends before its work is
    // done, so the result is waited for.
    QVERIFY(Run(QStringLiteral("wine"),
                {QStringLiteral("C:\\Program Files\\Tunvell\\uninstall.exe"), QStringLiteral("/S")},
                Environment(), 120000));
    Run(QStringLiteral("wineserver"), {QStringLiteral("--wait")}, Environment(), 120000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(installed), 60000);
    QVERIFY(!QFile::exists(shortcut));
    QVERIFY(!Registry(QStringLiteral("DisplayName")).has_value());
    QVERIFY(QFile::exists(config));
    QVERIFY(QFile::exists(QDir(appData).filePath(QStringLiteral("name.edb"))));
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    WindowsInstallerTest test;
    return RunSuite(test, argc, argv, g_environmentMissing);
}

#include "test_e2e_windows_installer.moc"
