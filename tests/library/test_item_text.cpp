#include <QTest>

#include "library/item_text.h"
#include "library/song_path.h"

using namespace tunvell;

class ItemTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void itemRules_data();
    void itemRules();
    void fileNameOfPath_data();
    void fileNameOfPath();
    void folderToWalkEndsInASeparator_data();
    void folderToWalkEndsInASeparator();
};

void ItemTextTest::itemRules_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("temporary");
    QTest::addColumn<QString>("temporaryPath");
    QTest::addColumn<QString>("title");

    QTest::newRow("database song")
        << QStringLiteral("a.mp3") << false << QString() << QStringLiteral("a");
    QTest::newRow("database song, Chinese")
        << QStringLiteral("晴天.mp3") << false << QString() << QStringLiteral("晴天");
    QTest::newRow("database song of the extension only")
        << QStringLiteral(".mp3") << false << QString() << QString();
    QTest::newRow("database song shorter than the extension")
        << QStringLiteral("abc") << false << QString() << QString();
    QTest::newRow("empty") << QString() << false << QString() << QString();
    QTest::newRow("title drops four characters whatever they are")
        << QStringLiteral("song.ogg") << false << QString() << QStringLiteral("song");
    QTest::newRow("temporary song")
        << QStringLiteral("临时 /music/a.mp3") << true << QStringLiteral("/music/a.mp3")
        << QStringLiteral("/music/a.mp3");
    QTest::newRow("prefix alone") << QStringLiteral("临时 ") << true << QString() << QString();
    QTest::newRow("file name that begins like the prefix counts as temporary")
        << QStringLiteral("临时 歌.mp3") << true << QStringLiteral("歌.mp3")
        << QStringLiteral("歌.mp3");
    QTest::newRow("prefix without its space")
        << QStringLiteral("临时歌.mp3") << false << QString() << QStringLiteral("临时歌");
    QTest::newRow("prefix not at the start")
        << QStringLiteral("x临时 a.mp3") << false << QString() << QStringLiteral("x临时 a");
}

void ItemTextTest::itemRules() {
    QFETCH(QString, item);
    QFETCH(bool, temporary);
    QFETCH(QString, temporaryPath);
    QFETCH(QString, title);
    QCOMPARE(IsTemporaryItem(item), temporary);
    if (temporary) {
        QCOMPARE(TemporaryItemPath(item), temporaryPath);
    }
    QCOMPARE(SongTitle(item), title);
}

namespace {

// The rows are written with "/" and read with the platform's separator.
QString Native(QString path) {
    return path.replace(QLatin1Char('/'), PATH_SEPARATOR);
}

}  // namespace

void ItemTextTest::fileNameOfPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("full path") << Native(QStringLiteral("/music/a.mp3")) << QStringLiteral("a.mp3");
    QTest::newRow("no separator") << QStringLiteral("a.mp3") << QStringLiteral("a.mp3");
    QTest::newRow("final separator names the folder")
        << Native(QStringLiteral("/music/")) << QStringLiteral("music");
    QTest::newRow("only one final separator is dropped")
        << Native(QStringLiteral("/music//")) << QString();
    QTest::newRow("root") << Native(QStringLiteral("/")) << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("Chinese") << Native(QStringLiteral("/音乐/歌手/晴天.mp3"))
                             << QStringLiteral("晴天.mp3");
    QTest::newRow("spaces and quotes")
        << Native(QStringLiteral("/m/it's \"x\" .mp3")) << QStringLiteral("it's \"x\" .mp3");
#ifdef _WIN32
    QTest::newRow("drive path") << QStringLiteral("D:\\music\\a.mp3") << QStringLiteral("a.mp3");
    QTest::newRow("drive folder") << QStringLiteral("D:\\music\\") << QStringLiteral("music");
    QTest::newRow("slash is an ordinary character here")
        << QStringLiteral("D:\\m\\a/b.mp3") << QStringLiteral("a/b.mp3");
#else
    QTest::newRow("backslash is an ordinary character here")
        << QStringLiteral("/m/D:\\music\\a.mp3") << QStringLiteral("D:\\music\\a.mp3");
#endif
}

void ItemTextTest::fileNameOfPath() {
    QFETCH(QString, path);
    QFETCH(QString, fileName);
    QCOMPARE(FileNameOfPath(path), fileName);
}

void ItemTextTest::folderToWalkEndsInASeparator_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("walked");
    QTest::addColumn<QString>("firstFile");  // a.mp3 found in it
#ifdef _WIN32
    QTest::newRow("bare drive is its root")
        << u"C:"_qs << u"C:\\"_qs << u"C:\\a.mp3"_qs;
    QTest::newRow("drive root") << u"C:\\"_qs << u"C:\\"_qs << u"C:\\a.mp3"_qs;
    QTest::newRow("folder") << u"D:\\音乐"_qs << u"D:\\音乐\\"_qs << u"D:\\音乐\\a.mp3"_qs;
    QTest::newRow("folder with its separator")
        << u"D:\\音乐\\"_qs << u"D:\\音乐\\"_qs << u"D:\\音乐\\a.mp3"_qs;
    QTest::newRow("network share")
        << u"\\\\server\\music"_qs << u"\\\\server\\music\\"_qs
        << u"\\\\server\\music\\a.mp3"_qs;
#else
    QTest::newRow("root") << u"/"_qs << u"/"_qs << u"/a.mp3"_qs;
    QTest::newRow("folder") << u"/音乐"_qs << u"/音乐/"_qs << u"/音乐/a.mp3"_qs;
    QTest::newRow("folder with its separator") << u"/音乐/"_qs << u"/音乐/"_qs << u"/音乐/a.mp3"_qs;
#endif
}

void ItemTextTest::folderToWalkEndsInASeparator() {
    QFETCH(QString, typed);
    QFETCH(QString, walked);
    QFETCH(QString, firstFile);
    const SongPath folder = WithFinalSeparator(PathOfText(typed));
    QCOMPARE(QString::fromUtf8(StoredBytes(folder)), walked);
    QCOMPARE(QString::fromUtf8(StoredBytes(folder / "a.mp3")), firstFile);
}

QTEST_APPLESS_MAIN(ItemTextTest)
#include "test_item_text.moc"
