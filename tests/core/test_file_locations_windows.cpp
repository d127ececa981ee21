#include <QtTest>

#include <QTemporaryDir>

#include "core/file_locations.h"

using namespace tunvell;

namespace {

EnvironmentLookup AppDataIs(const QString& value) {
    return [value](const char* name) { return QByteArray(name) == "APPDATA" ? value : QString(); };
}

const QString APP_DATA = QStringLiteral("C:\\Users\\someone\\AppData\\Roaming");
const QString IN_APP_DATA = QStringLiteral("C:/Users/someone/AppData/Roaming/tunvell");

}  // namespace

// What the system itself answers: whether the folder and its files can be
// written, and where the user's roaming folder is. (The rule itself is
// checked on every system in test_file_location_rule.)
class FileLocationsWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decidesByWhatTheProgramFolderHolds_data();
    void decidesByWhatTheProgramFolderHolds();
    void anUnwritableProgramFolderSendsThemToAppData();
    void withoutAppDataTheSystemsRoamingFolderIsUsed_data();
    void withoutAppDataTheSystemsRoamingFolderIsUsed();
};

void FileLocationsWindowsTest::decidesByWhatTheProgramFolderHolds_data() {
    QTest::addColumn<QString>("existing");
    QTest::addColumn<bool>("portable");
    // The installer puts no file beside tunvell.exe: even a folder the user
    // may write is then no portable copy.
    QTest::newRow("a fresh copy") << QString() << false;
    QTest::newRow("with its song database") << QStringLiteral("name.edb") << true;
    QTest::newRow("with its settings") << QStringLiteral("config.ini") << true;
}

void FileLocationsWindowsTest::decidesByWhatTheProgramFolderHolds() {
    QFETCH(QString, existing);
    QFETCH(bool, portable);
    QTemporaryDir top;
    const QString program = top.filePath(QStringLiteral("软件"));
    QVERIFY(QDir().mkpath(program));
    if (!existing.isEmpty()) {
        QFile file(QDir(program).filePath(existing));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QStringList before = QDir(program).entryList(QDir::Files | QDir::Hidden);
    const FileLocations locations = DecideFileLocations(program, AppDataIs(APP_DATA));
    const QString expected = portable ? program : IN_APP_DATA;
    QCOMPARE(locations.settingsFolder, expected);
    QCOMPARE(locations.dataFolder, expected);
    QCOMPARE(locations.seedFolder, QString());
    // Finding out leaves nothing behind.
    QCOMPARE(QDir(program).entryList(QDir::Files | QDir::Hidden), before);
}

// A folder that cannot be written to at all (here: one that does not exist,
// which even an administrator cannot write in).
void FileLocationsWindowsTest::anUnwritableProgramFolderSendsThemToAppData() {
    QTemporaryDir parent;
    const QString program = parent.filePath(QStringLiteral("gone"));
    const FileLocations locations = DecideFileLocations(program, AppDataIs(APP_DATA));
    QCOMPARE(locations.settingsFolder, IN_APP_DATA);
    QCOMPARE(locations.dataFolder, IN_APP_DATA);
}

void FileLocationsWindowsTest::withoutAppDataTheSystemsRoamingFolderIsUsed_data() {
    QTest::addColumn<QString>("appData");
    QTest::newRow("unset") << QString();
    QTest::newRow("relative") << QStringLiteral("Roaming");
}

void FileLocationsWindowsTest::withoutAppDataTheSystemsRoamingFolderIsUsed() {
    QFETCH(QString, appData);
    QTemporaryDir program;
    const FileLocations locations = DecideFileLocations(program.path(), AppDataIs(appData));
    QVERIFY2(QDir::isAbsolutePath(locations.dataFolder), qPrintable(locations.dataFolder));
    QVERIFY2(locations.dataFolder.endsWith(QStringLiteral("/tunvell")),
             qPrintable(locations.dataFolder));
    QVERIFY(locations.dataFolder != program.path());
    QCOMPARE(locations.settingsFolder, locations.dataFolder);
}

QTEST_GUILESS_MAIN(FileLocationsWindowsTest)
#include "test_file_locations_windows.moc"
