// The Windows rule for where the two files live, and the copy that seeds a new
// folder: plain logic, checked on every system.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/file_locations.h"

namespace tunvell {

namespace {

// Restores the current directory whatever a test did to it.
class KeepCurrentDirectory {
public:
    KeepCurrentDirectory() : previous_(QDir::currentPath()) {}
    ~KeepCurrentDirectory() { QDir::setCurrent(previous_); }
    KeepCurrentDirectory(const KeepCurrentDirectory&) = delete;
    KeepCurrentDirectory& operator=(const KeepCurrentDirectory&) = delete;

private:
    QString previous_;
};

bool Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString PROGRAM = QStringLiteral("D:\\软件\\tunvell");
const QString ROAMING = QStringLiteral("C:\\Users\\张三\\AppData\\Roaming");

}  // namespace

class TestFileLocationRule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choosesByWhatTheProgramFolderOffers_data();
    void choosesByWhatTheProgramFolderOffers();
    void roamingFolderComesFromAFullPathOnly_data();
    void roamingFolderComesFromAFullPathOnly();
    void enteringCopiesTheSeedOnce();
    void aFolderWithEitherFileIsNotSeeded_data();
    void aFolderWithEitherFileIsNotSeeded();
};

void TestFileLocationRule::choosesByWhatTheProgramFolderOffers_data() {
    QTest::addColumn<bool>("holdsFiles");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("appData");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("seed");

    const QString program = QStringLiteral("D:/软件/tunvell");
    const QString roaming = QStringLiteral("C:/Users/张三/AppData/Roaming/tunvell");
    QTest::newRow("portable copy") << true << true << ROAMING << program << QString();
    // The installer's copy holds no file, even where the folder can be written.
    QTest::newRow("installed copy") << false << true << ROAMING << roaming << QString();
    QTest::newRow("installed, unwritable") << false << false << ROAMING << roaming << QString();
    QTest::newRow("unpacked where the user may not write")
        << true << false << ROAMING << roaming << program;
    QTest::newRow("roaming folder with a final separator")
        << false << false << QStringLiteral("C:\\Users\\ann\\AppData\\Roaming\\")
        << QStringLiteral("C:/Users/ann/AppData/Roaming/tunvell") << QString();
    QTest::newRow("roaming folder on a network share")
        << false << false << QStringLiteral("\\\\server\\profiles\\ann")
        << QStringLiteral("//server/profiles/ann/tunvell") << QString();
    QTest::newRow("roaming folder is a drive's root")
        << true << false << QStringLiteral("E:\\") << QStringLiteral("E:/tunvell") << program;
    // Nowhere else is known: the files that are there are still read.
    QTest::newRow("no roaming folder at all") << true << false << QString() << program << QString();
}

void TestFileLocationRule::choosesByWhatTheProgramFolderOffers() {
    QFETCH(bool, holdsFiles);
    QFETCH(bool, writable);
    QFETCH(QString, appData);
    QFETCH(QString, folder);
    QFETCH(QString, seed);
    const FileLocations chosen = ChooseWindowsFileLocations(PROGRAM, {holdsFiles, writable}, appData);
    QCOMPARE(chosen.settingsFolder, folder);
    QCOMPARE(chosen.dataFolder, folder);
    QCOMPARE(chosen.seedFolder, seed);
}

void TestFileLocationRule::roamingFolderComesFromAFullPathOnly_data() {
    QTest::addColumn<QString>("appData");  // null: unset
    QTest::addColumn<QString>("folder");

    const QString known = QStringLiteral("KNOWN");
    QTest::newRow("full path") << ROAMING << ROAMING;
    QTest::newRow("with forward slashes") << QStringLiteral("C:/Users/ann/AppData/Roaming")
                                          << QStringLiteral("C:/Users/ann/AppData/Roaming");
    QTest::newRow("network share") << QStringLiteral("\\\\server\\profiles\\ann")
                                   << QStringLiteral("\\\\server\\profiles\\ann");
    QTest::newRow("unset") << QString() << known;
    QTest::newRow("empty") << QStringLiteral("") << known;
    QTest::newRow("relative") << QStringLiteral("AppData\\Roaming") << known;
    QTest::newRow("drive-relative") << QStringLiteral("C:AppData") << known;
    QTest::newRow("root of the current drive") << QStringLiteral("\\Users\\ann") << known;
    QTest::newRow("drive letter alone") << QStringLiteral("C:") << known;
    QTest::newRow("not a drive letter") << QStringLiteral("软:\\Roaming") << known;
    QTest::newRow("separators alone") << QStringLiteral("\\\\\\") << known;
}

void TestFileLocationRule::roamingFolderComesFromAFullPathOnly() {
    QFETCH(QString, appData);
    QFETCH(QString, folder);
    const EnvironmentLookup environment = [appData](const char* name) {
        return QByteArray(name) == "APPDATA" ? appData : QString();
    };
    QCOMPARE(RoamingAppDataFolder(environment, [] { return QStringLiteral("KNOWN"); }), folder);
}

void TestFileLocationRule::enteringCopiesTheSeedOnce() {
    const KeepCurrentDirectory keep;
    QTemporaryDir top;
    const QString program = top.filePath(QStringLiteral("程序"));
    const QString roaming = top.filePath(QStringLiteral("漫游/tunvell"));
    QVERIFY(QDir().mkpath(program));
    QVERIFY(Put(program + QStringLiteral("/name.edb"), "store"));
    QVERIFY(Put(program + QStringLiteral("/config.ini"), "[mode]\r\npmd=1\r\n"));
    QVERIFY(QFile::setPermissions(program + QStringLiteral("/config.ini"),
                                  QFile::ReadOwner | QFile::ReadUser));
    const FileLocations files{roaming, roaming, program};

    QVERIFY(EnterFileLocations(files));

    QCOMPARE(Bytes(roaming + QStringLiteral("/name.edb")), QByteArray("store"));
    QCOMPARE(Bytes(roaming + QStringLiteral("/config.ini")), QByteArray("[mode]\r\npmd=1\r\n"));
    // The copies are the user's to change, whatever the originals allowed.
    QVERIFY(QFileInfo(roaming + QStringLiteral("/config.ini")).isWritable());
    QCOMPARE(QDir(roaming).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("config.ini"), QStringLiteral("name.edb")}));
    QCOMPARE(QDir::current().canonicalPath(), QDir(roaming).canonicalPath());

    // From then on the copies are the files: the program folder's are not
    // copied over them again.
    QVERIFY(Put(roaming + QStringLiteral("/name.edb"), "mine now"));
    QVERIFY(EnterFileLocations(files));
    QCOMPARE(Bytes(roaming + QStringLiteral("/name.edb")), QByteArray("mine now"));
}

void TestFileLocationRule::aFolderWithEitherFileIsNotSeeded_data() {
    QTest::addColumn<QString>("present");
    QTest::newRow("settings already there") << QStringLiteral("config.ini");
    QTest::newRow("store already there") << QStringLiteral("name.edb");
}

void TestFileLocationRule::aFolderWithEitherFileIsNotSeeded() {
    QFETCH(QString, present);
    const KeepCurrentDirectory keep;
    QTemporaryDir top;
    const QString program = top.filePath(QStringLiteral("program"));
    const QString roaming = top.filePath(QStringLiteral("roaming"));
    QVERIFY(QDir().mkpath(program) && QDir().mkpath(roaming));
    QVERIFY(Put(program + QStringLiteral("/name.edb"), "store"));
    QVERIFY(Put(program + QStringLiteral("/config.ini"), "settings"));
    QVERIFY(Put(QDir(roaming).filePath(present), "own"));

    QVERIFY(EnterFileLocations({roaming, roaming, program}));

    QCOMPARE(QDir(roaming).entryList(QDir::Files | QDir::Hidden), QStringList{present});
    QCOMPARE(Bytes(QDir(roaming).filePath(present)), QByteArray("own"));
}

}  // namespace tunvell

QTEST_GUILESS_MAIN(tunvell::TestFileLocationRule)
#include "test_file_location_rule.moc"
