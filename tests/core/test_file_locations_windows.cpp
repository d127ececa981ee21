#include <QtTest>

#include <QTemporaryDir>

#include "core/file_locations.h"

using namespace tunvell;

namespace {

EnvironmentLookup AppDataIs(const QString& value) {
    return [value](const char* name) { return QByteArray(name) == "APPDATA" ? value : QString(); };
}

const QString APP_DATA = QStringLiteral("C:\\Users\\someone\\AppData\\Roaming");

}  // namespace

class FileLocationsWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aWritableProgramFolderKeepsTheFiles_data();
    void aWritableProgramFolderKeepsTheFiles();
    void anUnwritableProgramFolderSendsThemToAppData();
    void withoutAppDataTheProgramFolderIsTheOnlyPlace();
};

void FileLocationsWindowsTest::aWritableProgramFolderKeepsTheFiles_data() {
    QTest::addColumn<QString>("existing");
    QTest::newRow("a fresh copy") << QString();
    QTest::newRow("with its song database") << QStringLiteral("name.edb");
    QTest::newRow("with its settings") << QStringLiteral("config.ini");
}

void FileLocationsWindowsTest::aWritableProgramFolderKeepsTheFiles() {
    QFETCH(QString, existing);
    QTemporaryDir program;
    if (!existing.isEmpty()) {
        QFile file(program.filePath(existing));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QStringList before = QDir(program.path()).entryList(QDir::Files | QDir::Hidden);
    const FileLocations locations = DecideFileLocations(program.path(), AppDataIs(APP_DATA));
    QCOMPARE(locations.settingsFolder, program.path());
    QCOMPARE(locations.dataFolder, program.path());
    // Finding out leaves nothing behind.
    QCOMPARE(QDir(program.path()).entryList(QDir::Files | QDir::Hidden), before);
}

// A folder that cannot be written to at all (here: one that does not exist,
// which even an administrator cannot write in).
void FileLocationsWindowsTest::anUnwritableProgramFolderSendsThemToAppData() {
    QTemporaryDir parent;
    const QString program = parent.filePath(QStringLiteral("gone"));
    const FileLocations locations = DecideFileLocations(program, AppDataIs(APP_DATA));
    const QString expected = QStringLiteral("C:/Users/someone/AppData/Roaming/tunvell");
    QCOMPARE(locations.settingsFolder, expected);
    QCOMPARE(locations.dataFolder, expected);
}

void FileLocationsWindowsTest::withoutAppDataTheProgramFolderIsTheOnlyPlace() {
    QTemporaryDir parent;
    const QString program = parent.filePath(QStringLiteral("gone"));
    const FileLocations locations = DecideFileLocations(program, AppDataIs(QString()));
    QCOMPARE(locations.settingsFolder, program);
    QCOMPARE(locations.dataFolder, program);
}

QTEST_GUILESS_MAIN(FileLocationsWindowsTest)
#include "test_file_locations_windows.moc"
