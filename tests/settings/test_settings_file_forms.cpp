// The forms "config.ini" takes on users' machines, checked on every system:
// quoted values, the UTF-16 files Windows tools save, and the line ends of a
// new file.
#include <QtTest>

#include <QTemporaryDir>
#include <QtEndian>

#ifdef _WIN32
#include <windows.h>
#endif

#include "settings/settings_file.h"
#include "tests/settings/settings_test_files.h"

using namespace tunvell;
using namespace tunvell::testing;

namespace {

enum class Order { Little, Big };

// The text as UTF-16 with its byte-order mark, as Notepad saves "Unicode".
QByteArray Utf16(const QString& text, Order order = Order::Little) {
    QByteArray bytes(2 * (text.size() + 1), Qt::Uninitialized);
    char16_t* units = reinterpret_cast<char16_t*>(bytes.data());
    units[0] = 0xFEFF;
    std::copy(text.utf16(), text.utf16() + text.size(), units + 1);
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const char16_t unit = units[i];
        if (order == Order::Little) {
            qToLittleEndian(unit, bytes.data() + 2 * i);
        } else {
            qToBigEndian(unit, bytes.data() + 2 * i);
        }
    }
    return bytes;
}

const std::vector<SettingsValue> APPLY{{{u"mode"_qs, u"pmd"_qs}, u"0"_qs},
                                       {{u"autorun"_qs, u"par"_qs}, u"1"_qs},
                                       {{u"position"_qs, u"pos"_qs}, u"5"_qs},
                                       {{u"color"_qs, u"cl1"_qs}, u"255"_qs},
                                       {{u"color"_qs, u"cl2"_qs}, u"12295509"_qs}};

}  // namespace

class SettingsFileFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void quotedValuesLoseOnePair_data();
    void quotedValuesLoseOnePair();
    void quotedValuesAreNeverWritten();
    void newFileEndsLinesAsTheSystemDoes();

    void utf16LittleEndianIsEditedAsUtf16_data();
    void utf16LittleEndianIsEditedAsUtf16();
    void filesAnEditWouldSpoilAreOnlyRead_data();
    void filesAnEditWouldSpoilAreOnlyRead();
#ifdef _WIN32
    void editsAsTheProfileFunctionsDo_data();
    void editsAsTheProfileFunctionsDo();
#endif

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
};

void SettingsFileFormsTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    path_ = SettingsPathIn(dir_->path());
}

void SettingsFileFormsTest::quotedValuesLoseOnePair_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("value");

    QTest::newRow("double quotes") << QByteArray("pos=\"3\"") << u"3"_qs;
    QTest::newRow("single quotes") << QByteArray("pos='3'") << u"3"_qs;
    QTest::newRow("blanks outside the quotes") << QByteArray("pos =  \"3\" \t") << u"3"_qs;
    QTest::newRow("blanks inside the quotes stay") << QByteArray("pos=\" 3 \"") << u" 3 "_qs;
    QTest::newRow("empty quotes") << QByteArray("pos=\"\"") << u""_qs;
    QTest::newRow("only one pair") << QByteArray("pos=\"\"3\"\"") << u"\"3\""_qs;
    QTest::newRow("quotes inside") << QByteArray("pos=\"3\" \"4\"") << u"3\" \"4"_qs;
    QTest::newRow("different marks") << QByteArray("pos='3\"") << u"'3\""_qs;
    QTest::newRow("opening mark only") << QByteArray("pos=\"3") << u"\"3"_qs;
    QTest::newRow("closing mark only") << QByteArray("pos=3\"") << u"3\""_qs;
    QTest::newRow("a lone mark") << QByteArray("pos=\"") << u"\""_qs;
    QTest::newRow("marks in the middle") << QByteArray("pos=3\"4\"") << u"3\"4\""_qs;
    QTest::newRow("Chinese inside") << QByteArray("pos='宽度'") << u"宽度"_qs;
}

void SettingsFileFormsTest::quotedValuesLoseOnePair() {
    QFETCH(QByteArray, line);
    QFETCH(QString, value);
    PutFile(path_, "[position]\r\n" + line + "\r\n");
    QCOMPARE(SettingsFile(path_).Read(u"position"_qs, u"pos"_qs), value);
}

// A quoted value would read back without its marks: it is refused, as any
// value that would not read back as written.
void SettingsFileFormsTest::quotedValuesAreNeverWritten() {
    const QByteArray old("[mode]\r\npmd=\"1\"\r\n");
    PutFile(path_, old);
    SettingsFile file(path_);
    QVERIFY(!file.Write(u"mode"_qs, u"pmd"_qs, u"'0'"_qs));
    QCOMPARE(FileBytes(path_), old);
    // The value read is written back without the marks.
    QVERIFY(file.Write(u"mode"_qs, u"pmd"_qs, file.Read(u"mode"_qs, u"pmd"_qs)));
    QCOMPARE(FileBytes(path_), QByteArray("[mode]\r\npmd=1\r\n"));
}

void SettingsFileFormsTest::newFileEndsLinesAsTheSystemDoes() {
    SettingsFile file(path_);
    QVERIFY(file.Write(APPLY));
    QByteArray expected(
        "[mode]\npmd=0\n[autorun]\npar=1\n[position]\npos=5\n[color]\ncl1=255\ncl2=12295509\n");
#ifdef _WIN32
    expected.replace("\n", "\r\n");
#endif
    QCOMPARE(FileBytes(path_), expected);
}

void SettingsFileFormsTest::utf16LittleEndianIsEditedAsUtf16_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("keys in place")
        << u"; 播放器设置\r\n[mode]\r\npmd=1\r\n[autorun]\r\npar=0\r\n[position]\r\npos=\"3\"\r\n"
           "[color]\r\ncl1=0\r\ncl2=0\r\n"_qs
        << u"; 播放器设置\r\n[mode]\r\npmd=0\r\n[autorun]\r\npar=1\r\n[position]\r\npos=5\r\n"
           "[color]\r\ncl1=255\r\ncl2=12295509\r\n"_qs;
    QTest::newRow("keys and sections added")
        << u"[color]\r\ncl1=0\r\n\r\n[自己的]\r\n名字=张三 🎵\r\n"_qs
        << u"[color]\r\ncl1=255\r\ncl2=12295509\r\n\r\n[自己的]\r\n名字=张三 🎵\r\n"
           "[mode]\r\npmd=0\r\n[autorun]\r\npar=1\r\n[position]\r\npos=5\r\n"_qs;
    QTest::newRow("last line without its end")
        << u"[mode]\r\npmd=1"_qs
        << u"[mode]\r\npmd=0\r\n[autorun]\r\npar=1\r\n[position]\r\npos=5\r\n[color]\r\n"
           "cl1=255\r\ncl2=12295509\r\n"_qs;
    QTest::newRow("mark alone")
        << QString()
        << u"[mode]\npmd=0\n[autorun]\npar=1\n[position]\npos=5\n[color]\ncl1=255\n"
           "cl2=12295509\n"_qs;
}

void SettingsFileFormsTest::utf16LittleEndianIsEditedAsUtf16() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    PutFile(path_, Utf16(before));
    SettingsFile file(path_);
    const auto read = file.ReadKeys({{u"mode"_qs, u"pmd"_qs}, {u"position"_qs, u"pos"_qs}});
    QVERIFY(read.has_value());
    if (before.contains(u"pmd=1"_qs)) {
        QCOMPARE((*read)[0], std::optional(u"1"_qs));
    }
    if (before.contains(u"pos="_qs)) {
        QCOMPARE((*read)[1], std::optional(u"3"_qs));
    }

    QVERIFY(file.Write(APPLY));
    QString expected = after;
#ifdef _WIN32
    if (before.isEmpty()) {
        expected.replace(u"\n"_qs, u"\r\n"_qs);
    }
#endif
    QCOMPARE(FileBytes(path_), Utf16(expected));
    QCOMPARE(file.Read(u"color"_qs, u"cl2"_qs), u"12295509"_qs);
}

void SettingsFileFormsTest::filesAnEditWouldSpoilAreOnlyRead_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("pmd");  // what is read

    const QString text = u"[mode]\r\npmd=1\r\n; 注释\r\n"_qs;
    QTest::newRow("UTF-16 BE") << Utf16(text, Order::Big) << u"1"_qs;
    QTest::newRow("UTF-16 LE cut in a unit") << Utf16(text).chopped(1) << u"1"_qs;
    QByteArray lone = Utf16(text);
    lone.append("\x00\xD8", 2);  // a high surrogate without its pair
    QTest::newRow("UTF-16 LE with a lone surrogate") << lone << u"1"_qs;
    QByteArray swapped = Utf16(u"[mode]\r\npmd=1\r\n🎵\r\n"_qs);
    std::swap(swapped[swapped.size() - 8], swapped[swapped.size() - 6]);
    std::swap(swapped[swapped.size() - 7], swapped[swapped.size() - 5]);
    QTest::newRow("UTF-16 LE with a pair reversed") << swapped << u"1"_qs;
}

void SettingsFileFormsTest::filesAnEditWouldSpoilAreOnlyRead() {
    QFETCH(QByteArray, content);
    QFETCH(QString, pmd);
    PutFile(path_, content);
    SettingsFile file(path_);
    QCOMPARE(file.Read(u"mode"_qs, u"pmd"_qs), pmd);
    QVERIFY(!file.Write(APPLY));
    QCOMPARE(FileBytes(path_), content);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"config.ini"_qs});
}

#ifdef _WIN32
// The system's own profile functions, given the same file and the same keys,
// leave the same bytes.
void SettingsFileFormsTest::editsAsTheProfileFunctionsDo_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::newRow("UTF-16 LE, key in place")
        << Utf16(u"[mode]\r\npmd=1\r\n[position]\r\npos=3\r\n"_qs) << u"position"_qs << u"pos"_qs;
    QTest::newRow("UTF-16 LE, key added")
        << Utf16(u"[color]\r\ncl1=0\r\n[mode]\r\npmd=1\r\n"_qs) << u"color"_qs << u"cl2"_qs;
    QTest::newRow("UTF-16 LE, section added")
        << Utf16(u"[mode]\r\npmd=1\r\n"_qs) << u"autorun"_qs << u"par"_qs;
    QTest::newRow("no file") << QByteArray() << u"mode"_qs << u"pmd"_qs;
    QTest::newRow("ANSI, key in place")
        << QByteArray("[mode]\r\npmd=1\r\n[position]\r\npos=3\r\n") << u"position"_qs << u"pos"_qs;
}

void SettingsFileFormsTest::editsAsTheProfileFunctionsDo() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    const QString theirs = dir_->filePath(u"theirs.ini"_qs);
    PutFile(path_, before);
    PutFile(theirs, before);

    QVERIFY(SettingsFile(path_).Write(section, key, u"7"_qs));
    QVERIFY(WritePrivateProfileStringW(
        reinterpret_cast<LPCWSTR>(section.utf16()), reinterpret_cast<LPCWSTR>(key.utf16()), L"7",
        reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(theirs).utf16())));
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, nullptr);  // flushes the system's cache

    QCOMPARE(FileBytes(path_), FileBytes(theirs));
}
#endif

QTEST_GUILESS_MAIN(SettingsFileFormsTest)
#include "test_settings_file_forms.moc"
