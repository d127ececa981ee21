#include <QTest>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include "core/file_locations.h"

using Variables = QHash<QString, QString>;

namespace tunvell {

namespace {

// "PROGRAM" in an expected folder stands for the program folder of the row.
QString Expand(QString folder, const QString& program) {
    return folder.replace(QStringLiteral("PROGRAM"), program);
}

EnvironmentLookup LookupIn(const Variables& variables) {
    return [variables](const char* name) { return variables.value(QString::fromLatin1(name)); };
}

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

}  // namespace

class TestFileLocations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decidesBySomethingBesideTheProgram_data();
    void decidesBySomethingBesideTheProgram();
    void enteringMakesTheFoldersAndTheDataFolderCurrent();
    void aDataFolderThatCannotBeMadeLeavesNoStoreInReach();
};

void TestFileLocations::decidesBySomethingBesideTheProgram_data() {
    QTest::addColumn<QStringList>(
        "beside");  // files beside the program; "->" marks a dangling link
    QTest::addColumn<Variables>("environment");
    QTest::addColumn<QString>("settingsFolder");
    QTest::addColumn<QString>("dataFolder");

    const Variables homeOnly{{u"HOME"_qs, u"/home/ann"_qs}};
    const Variables xdgSet{{u"HOME"_qs, u"/home/ann"_qs},
                           {u"XDG_CONFIG_HOME"_qs, u"/srv/conf"_qs},
                           {u"XDG_DATA_HOME"_qs, u"/srv/data/"_qs}};

    QTest::newRow("both beside") << QStringList{u"name.edb"_qs, u"config.ini"_qs} << xdgSet
                                 << u"PROGRAM"_qs << u"PROGRAM"_qs;
    QTest::newRow("only the store beside")
        << QStringList{u"name.edb"_qs} << xdgSet << u"PROGRAM"_qs << u"PROGRAM"_qs;
    QTest::newRow("only the settings beside")
        << QStringList{u"config.ini"_qs} << homeOnly << u"PROGRAM"_qs << u"PROGRAM"_qs;
    QTest::newRow("a dangling store link beside")
        << QStringList{u"->name.edb"_qs} << homeOnly << u"PROGRAM"_qs << u"PROGRAM"_qs;
    QTest::newRow("other files only")
        << QStringList{u"name.edb.bak"_qs, u"tunvell"_qs} << homeOnly
        << u"/home/ann/.config/tunvell"_qs << u"/home/ann/.local/share/tunvell"_qs;
    QTest::newRow("none beside, XDG unset")
        << QStringList{} << homeOnly << u"/home/ann/.config/tunvell"_qs
        << u"/home/ann/.local/share/tunvell"_qs;
    QTest::newRow("none beside, XDG set")
        << QStringList{} << xdgSet << u"/srv/conf/tunvell"_qs << u"/srv/data/tunvell"_qs;
    QTest::newRow("none beside, XDG set empty")
        << QStringList{}
        << Variables{{u"HOME"_qs, u"/home/ann"_qs},
                     {u"XDG_CONFIG_HOME"_qs, QString()},
                     {u"XDG_DATA_HOME"_qs, QString()}}
        << u"/home/ann/.config/tunvell"_qs << u"/home/ann/.local/share/tunvell"_qs;
    // Relative values are not valid base folders; reading them against the
    // current directory would scatter the files.
    QTest::newRow("none beside, XDG relative")
        << QStringList{}
        << Variables{{u"HOME"_qs, u"/home/ann"_qs},
                     {u"XDG_CONFIG_HOME"_qs, u"conf"_qs},
                     {u"XDG_DATA_HOME"_qs, u"./data"_qs}}
        << u"/home/ann/.config/tunvell"_qs << u"/home/ann/.local/share/tunvell"_qs;
    QTest::newRow("none beside, only one XDG set")
        << QStringList{}
        << Variables{{u"HOME"_qs, u"/home/ann"_qs}, {u"XDG_DATA_HOME"_qs, u"/data"_qs}}
        << u"/home/ann/.config/tunvell"_qs << u"/data/tunvell"_qs;
}

void TestFileLocations::decidesBySomethingBesideTheProgram() {
    QFETCH(QStringList, beside);
    QFETCH(Variables, environment);
    QFETCH(QString, settingsFolder);
    QFETCH(QString, dataFolder);
    QTemporaryDir program;
    for (const QString& name : beside) {
        if (name.startsWith(u"->")) {
            QVERIFY(QFile::link(program.filePath(u"missing"_qs), program.filePath(name.mid(2))));
            continue;
        }
        QFile file(program.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    const FileLocations decided = DecideFileLocations(program.path(), LookupIn(environment));

    QCOMPARE(decided.settingsFolder, Expand(settingsFolder, program.path()));
    QCOMPARE(decided.dataFolder, Expand(dataFolder, program.path()));
}

void TestFileLocations::enteringMakesTheFoldersAndTheDataFolderCurrent() {
    const KeepCurrentDirectory keep;
    QTemporaryDir home;
    const FileLocations files =
        DecideFileLocations(home.filePath(u"bin"_qs), LookupIn({{u"HOME"_qs, home.path()}}));

    QVERIFY(EnterFileLocations(files));

    QVERIFY(QFileInfo(files.settingsFolder).isDir());
    QCOMPARE(QDir::current().canonicalPath(), QDir(files.dataFolder).canonicalPath());
    // Entering again finds both in place.
    QVERIFY(EnterFileLocations(files));
}

void TestFileLocations::aDataFolderThatCannotBeMadeLeavesNoStoreInReach() {
    const KeepCurrentDirectory keep;
    QTemporaryDir home;
    QFile blocker(home.filePath(u"not-a-folder"_qs));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const FileLocations files = DecideFileLocations(
        home.filePath(u"bin"_qs),
        LookupIn({{u"HOME"_qs, home.path()}, {u"XDG_DATA_HOME"_qs, blocker.fileName()}}));
    QDir::setCurrent(home.path());

    QVERIFY(!EnterFileLocations(files));

    // The folder the player started in is not where a store is looked for.
    QVERIFY(QDir::current().canonicalPath() != QDir(home.path()).canonicalPath());
    QVERIFY(QFileInfo(blocker.fileName()).isFile());
    QVERIFY(QFileInfo(files.settingsFolder).isDir());
}

}  // namespace tunvell

QTEST_GUILESS_MAIN(tunvell::TestFileLocations)
#include "test_file_locations.moc"
