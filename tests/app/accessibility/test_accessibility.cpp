// What a screen reader is told about the windows: a name for every control the
// keyboard reaches, the sliders' values as time and share, and the status bar.
#include <QtTest>

#include <QAccessible>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <memory>

#include "app/about_window.h"
#include "core/clock_tick.h"
#include "core/spoken_slider.h"
#include "scan/scan_window.h"
#include "settings/settings_window.h"
#include "settings/settings_window_controls.h"
#include "tests/fakes/main_window_fixture.h"
#include "tests/fakes/native_path.h"

using namespace tunvell;
using namespace tunvell::testing;

namespace {

enum class Window { Main, Settings, Scan, About };

// One window of each kind over one main-window fixture, shown as a user sees it.
class Windows {
public:
    explicit Windows(Window which) {
        switch (which) {
            case Window::Main:
                shown_ = &f_.Window();
                break;
            case Window::Settings:
                own_ = std::make_unique<SettingsWindow>(f_.Window().Settings(), f_.state,
                                                        *f_.Controls().画板1, f_.clock);
                break;
            case Window::Scan:
                own_ = std::make_unique<ScanWindow>(f_.Player(), *f_.Controls().列表框歌曲,
                                                    f_.prompts, f_.clock,
                                                    f_.dir.FilePath(QStringLiteral("name.edb")));
                break;
            case Window::About:
                own_ = std::make_unique<AboutWindow>();
                break;
        }
        if (own_) {
            shown_ = own_.get();
        }
        shown_->show();
    }

    QWidget& Shown() { return *shown_; }

private:
    MainWindowFixture f_;
    std::unique_ptr<QWidget> own_;
    QWidget* shown_ = nullptr;
};

QString Read(QObject* object, QAccessible::Text text) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible == nullptr ? QStringLiteral("<no interface>") : accessible->text(text);
}

}  // namespace

Q_DECLARE_METATYPE(Window)

class TestAccessibility : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyControlTheKeyboardReachesHasAName_data();
    void everyControlTheKeyboardReachesHasAName();
    void controlsAreNamedInChinese_data();
    void controlsAreNamedInChinese();
    void pictureButtonsAreDescribedByTheirTips();

    void progressIsReadAsTime_data();
    void progressIsReadAsTime();
    void volumeIsReadAsAShare_data();
    void volumeIsReadAsAShare();

    void statusBarIsReadWithoutTheClock();
};

void TestAccessibility::everyControlTheKeyboardReachesHasAName_data() {
    QTest::addColumn<Window>("window");
    QTest::newRow("main") << Window::Main;
    QTest::newRow("settings") << Window::Settings;
    QTest::newRow("scan") << Window::Scan;
    QTest::newRow("about") << Window::About;
}

void TestAccessibility::everyControlTheKeyboardReachesHasAName() {
    QFETCH(Window, window);
    Windows windows(window);
    for (QWidget* control : windows.Shown().findChildren<QWidget*>()) {
        if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisibleTo(&windows.Shown())) {
            continue;
        }
        QVERIFY2(!Read(control, QAccessible::Name).trimmed().isEmpty(),
                 qPrintable(control->objectName()));
    }
}

void TestAccessibility::controlsAreNamedInChinese_data() {
    QTest::addColumn<Window>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("progress") << Window::Main << QStringLiteral("滑块条1")
                              << QStringLiteral("播放进度");
    QTest::newRow("volume") << Window::Main << QStringLiteral("滑块条2") << QStringLiteral("音量");
    QTest::newRow("song list") << Window::Main << QStringLiteral("列表框歌曲")
                               << QStringLiteral("歌曲列表");
    QTest::newRow("refresh") << Window::Main << QStringLiteral("图形按钮刷新")
                             << QStringLiteral("刷新播放列表");
    QTest::newRow("about button") << Window::Main << QStringLiteral("图形按钮关于")
                                  << QStringLiteral("关于Tunvell v3.6");
    // The settings window's controls take the text of the label beside them.
    QTest::newRow("bar width") << Window::Settings << QStringLiteral("滑块条1")
                               << QStringLiteral("频谱宽度");
    QTest::newRow("pen colour") << Window::Settings << QStringLiteral("颜色选择器1")
                                << QStringLiteral("频谱颜色");
    QTest::newRow("background colour")
        << Window::Settings << QStringLiteral("颜色选择器2") << QStringLiteral("频谱背景");
    QTest::newRow("apply") << Window::Settings << QStringLiteral("按钮设置")
                           << QStringLiteral("应用设置");
    QTest::newRow("folder box") << Window::Scan << QStringLiteral("编辑框1")
                                << QStringLiteral("音乐文件夹");
    QTest::newRow("scan list") << Window::Scan << QStringLiteral("列表框1")
                               << QStringLiteral("扫描到的文件");
}

void TestAccessibility::controlsAreNamedInChinese() {
    QFETCH(Window, window);
    QFETCH(QString, control);
    QFETCH(QString, name);
    Windows windows(window);
    QWidget* widget = windows.Shown().findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    QCOMPARE(Read(widget, QAccessible::Name), name);
}

void TestAccessibility::pictureButtonsAreDescribedByTheirTips() {
    MainWindowFixture f;
    const std::pair<const char*, const char*> buttons[] = {
        {"图形按钮关于", "关于Tunvell v3.6"},
        {"图形按钮服务设置", "播放设置"},
        {"图形按钮添加", "添加临时歌曲，关闭程序后不保存"},
        {"图形按钮扫描", "扫描音乐文件夹"},
        {"图形按钮刷新", "刷新播放列表"}};
    for (const auto& [name, tip] : buttons) {
        auto* button = f.Window().findChild<QToolButton*>(QString::fromUtf8(name));
        QVERIFY(button != nullptr);
        QCOMPARE(Read(button, QAccessible::Name), QString::fromUtf8(tip));
        QCOMPARE(Read(button, QAccessible::Description), QString::fromUtf8(tip));
        // The tip control alone shows the tip: no second tip from Qt.
        QVERIFY(button->toolTip().isEmpty());
    }
}

void TestAccessibility::progressIsReadAsTime_data() {
    QTest::addColumn<qint64>("bytesPerSecond");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("text");
    const qint64 cd = 176400;  // 44.1 kHz stereo
    QTest::newRow("start of a song") << cd << 180 * cd << 1 << QStringLiteral("0:01 / 3:00");
    QTest::newRow("one minute in") << cd << 180 * cd << 83 << QStringLiteral("1:23 / 3:00");
    // 48 kHz mono: one step is 1.84 s of it.
    QTest::newRow("mono 48 kHz") << qint64(96000) << 95 * qint64(96000) << 5
                                 << QStringLiteral("0:09 / 1:35");
    QTest::newRow("past the end shows the end") << cd << 10 * cd << 12
                                                << QStringLiteral("0:10 / 0:10");
    QTest::newRow("an hour and more") << cd << 3723 * cd << 3600
                                      << QStringLiteral("1:00:08 / 1:02:03");
}

void TestAccessibility::progressIsReadAsTime() {
    QFETCH(qint64, bytesPerSecond);
    QFETCH(qint64, length);
    QFETCH(int, steps);
    QFETCH(QString, text);
    MainWindowFixture f;
    SpokenSlider& progress = *f.Controls().滑块条1;
    QCOMPARE(Read(&progress, QAccessible::Value), QStringLiteral("0:00 / 0:00"));

    const QString song = NativePath(QStringLiteral("/m/song.mp3"));
    f.audio.AddFile(song, length);
    f.audio.bytesPerSecond = bytesPerSecond;
    f.AddListItems({QStringLiteral("临时 ") + song});
    f.Controls().列表框歌曲->setCurrentRow(0);
    f.Player().PlaySelectedSong();
    progress.setValue(steps);
    QCOMPARE(Read(&progress, QAccessible::Value), text);
    // The value itself stays the slider's position, as its keys move it.
    QAccessibleValueInterface* value =
        QAccessible::queryAccessibleInterface(&progress)->valueInterface();
    QVERIFY(value != nullptr);
    QCOMPARE(value->currentValue().toInt(), progress.value());
}

void TestAccessibility::volumeIsReadAsAShare_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::newRow("lowest kept at start-up") << 1100 << QStringLiteral("3%");
    QTest::newRow("default") << 24575 << QStringLiteral("75%");
    QTest::newRow("full") << 32767 << QStringLiteral("100%");
}

void TestAccessibility::volumeIsReadAsAShare() {
    QFETCH(int, position);
    QFETCH(QString, text);
    MainWindowFixture f;
    f.mixer.volume = position;
    f.Start();
    QCOMPARE(Read(f.Controls().滑块条2, QAccessible::Value), text);
}

void TestAccessibility::statusBarIsReadWithoutTheClock() {
    MainWindowFixture f;
    const QStringList songs = {NativePath(QStringLiteral("/m/a.mp3")),
                               NativePath(QStringLiteral("/m/b.mp3"))};
    for (const QString& song : songs) {
        f.audio.AddFile(song);
    }
    f.WriteSongDatabase(songs);
    f.Start();
    PartStatusBar& bar = *f.Controls().状态条1;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&bar);
    QCOMPARE(accessible->role(), QAccessible::StatusBar);
    ClockTick(bar, f.clock);
    QVERIFY(!bar.PartText(CLOCK_PART).isEmpty());
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("歌曲：2 首，已经更新播放列表"));

    f.Controls().列表框歌曲->setCurrentRow(1);
    f.Player().PlaySelectedSong();
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("歌曲：2 首，当前播放 b"));
}

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
