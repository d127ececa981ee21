// The main window without a mouse: Return plays the song the keyboard is on
// and presses the focused button; the program's own choice of song moves
// neither the keyboard focus nor the keyboard's place in the list.
#include <QtTest>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <functional>

#include "playback/song_list_selection.h"
#include "tests/fakes/main_window_fixture.h"
#include "tests/fakes/native_path.h"

using namespace tunvell;
using namespace tunvell::testing;

namespace {

const QStringList SONGS = {NativePath(QStringLiteral("/m/a.mp3")),
                           NativePath(QStringLiteral("/m/b.mp3")),
                           NativePath(QStringLiteral("/m/c.mp3"))};

// A shown, active main window listing a, b and c as temporary songs.
struct KeyboardRig {
    KeyboardRig() {
        for (const QString& song : SONGS) {
            f.audio.AddFile(song);
            f.AddListItems({QStringLiteral("临时 ") + song});
        }
        f.state.playMode = QStringLiteral("1");
        f.Window().show();
        QApplication::setActiveWindow(&f.Window());
        active = QTest::qWaitForWindowActive(&f.Window());
    }

    // How many songs were opened, and which one last.
    int Starts() const {
        return static_cast<int>(std::count_if(
            f.audio.calls.begin(), f.audio.calls.end(),
            [](const std::string& call) { return call.rfind("StreamCreateFile(", 0) == 0; }));
    }
    QString Playing() const {
        const FakeAudioOutput::Stream* stream = f.audio.Find(f.state.currentStream);
        return stream == nullptr ? QString() : stream->path;
    }

    // The first song playing, and the keyboard focus on `control`; null when
    // there is no such control.
    QWidget* PlayFirstAndFocus(const QString& control) {
        list.setCurrentRow(0);
        f.Player().PlaySelectedSong();
        QWidget* target = f.Window().findChild<QWidget*>(control);
        if (target != nullptr) {
            target->setFocus();
        }
        return target;
    }

    MainWindowFixture f;
    QListWidget& list = *f.Controls().列表框歌曲;
    bool active = false;
};

void PressReturn(QWidget& target, bool keypad, bool autoRepeat = false) {
    QKeyEvent press(QEvent::KeyPress, keypad ? Qt::Key_Enter : Qt::Key_Return,
                    keypad ? Qt::KeypadModifier : Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(&target, &press);
}

using Choice = std::function<void(KeyboardRig&)>;

}  // namespace

Q_DECLARE_METATYPE(Choice)

class TestKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void returnPlaysTheSongTheKeyboardIsOn_data();
    void returnPlaysTheSongTheKeyboardIsOn();
    void heldReturnPlaysOnce();
    void returnBesideTheItemsPlaysNothing();
    void doubleClickPlaysOnce();
    void returnPressesTheFocusedButton_data();
    void returnPressesTheFocusedButton();
    void programChoicesLeaveTheKeyboardWhereItWas_data();
    void programChoicesLeaveTheKeyboardWhereItWas();
};

void TestKeyboard::returnPlaysTheSongTheKeyboardIsOn_data() {
    QTest::addColumn<bool>("keypad");
    QTest::newRow("Return") << false;
    QTest::newRow("keypad Enter") << true;
}

void TestKeyboard::returnPlaysTheSongTheKeyboardIsOn() {
    QFETCH(bool, keypad);
    KeyboardRig rig;
    QVERIFY(rig.active);
    rig.list.setFocus();
    QTest::keyClick(&rig.list, Qt::Key_Home);
    QTest::keyClick(&rig.list, Qt::Key_Down);
    PressReturn(rig.list, keypad);
    QCOMPARE(rig.Starts(), 1);
    QCOMPARE(rig.Playing(), SONGS[1]);
    QCOMPARE(rig.f.Controls().按钮播放暂停->text(), QStringLiteral("暂 停"));
    QCOMPARE(SelectedIndex(rig.list), 1);
}

void TestKeyboard::heldReturnPlaysOnce() {
    KeyboardRig rig;
    rig.list.setCurrentRow(2);
    PressReturn(rig.list, false);
    for (int repeat = 0; repeat < 5; ++repeat) {
        PressReturn(rig.list, false, true);
    }
    QCOMPARE(rig.Starts(), 1);
    QCOMPARE(rig.Playing(), SONGS[2]);
}

void TestKeyboard::returnBesideTheItemsPlaysNothing() {
    KeyboardRig rig;
    rig.list.setCurrentRow(-1);
    PressReturn(rig.list, false);
    QCOMPARE(rig.Starts(), 0);
    QCOMPARE(rig.f.Controls().按钮播放暂停->text(), QStringLiteral("播 放"));
}

void TestKeyboard::doubleClickPlaysOnce() {
    KeyboardRig rig;
    QVERIFY(rig.active);
    const QRect item = rig.list.visualItemRect(rig.list.item(1));
    // As the platform delivers one: a click, then the second press as a double-click.
    QTest::mouseClick(rig.list.viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    QTest::mouseDClick(rig.list.viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    QCOMPARE(rig.Starts(), 1);
    QCOMPARE(rig.Playing(), SONGS[1]);
}

void TestKeyboard::returnPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");  // of 按钮播放暂停 afterwards
    QTest::addColumn<int>("playing");      // index of the song playing afterwards, -1 none
    QTest::newRow("stop") << QStringLiteral("按钮停止") << QStringLiteral("播 放") << -1;
    QTest::newRow("pause") << QStringLiteral("按钮播放暂停") << QStringLiteral("播 放") << -1;
    QTest::newRow("next") << QStringLiteral("按钮下一曲") << QStringLiteral("暂 停") << 1;
    QTest::newRow("previous") << QStringLiteral("按钮上一曲") << QStringLiteral("暂 停") << 2;
}

void TestKeyboard::returnPressesTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(int, playing);
    KeyboardRig rig;
    QVERIFY(rig.active);
    QWidget* target = rig.PlayFirstAndFocus(button);
    QVERIFY(target != nullptr);

    PressReturn(*target, false);
    PressReturn(*target, false, true);  // held: still once
    QCOMPARE(rig.f.Controls().按钮播放暂停->text(), caption);
    const bool heard = rig.f.audio.ChannelIsActive(rig.f.state.currentStream) == ACTIVE_PLAYING;
    QCOMPARE(heard ? SONGS.indexOf(rig.Playing()) : -1, playing);
    QCOMPARE(QApplication::focusWidget(), target);
}

void TestKeyboard::programChoicesLeaveTheKeyboardWhereItWas_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<int>("chosen");
    const auto next = [](KeyboardRig& rig) { rig.f.Player().PlayNext(); };
    const auto previous = [](KeyboardRig& rig) { rig.f.Player().PlayPrevious(); };
    const auto advance = [](KeyboardRig& rig) {
        rig.f.audio.EndStream(rig.f.state.currentStream);
        rig.f.Player().ProgressTick();
    };
    for (const QString& focus : {QStringLiteral("按钮停止"), QStringLiteral("列表框歌曲")}) {
        QTest::addRow("next, focus on %s", qPrintable(focus)) << focus << Choice(next) << 1;
        QTest::addRow("previous, focus on %s", qPrintable(focus))
            << focus << Choice(previous) << 2;
        QTest::addRow("advance, focus on %s", qPrintable(focus))
            << focus << Choice(advance) << 1;
    }
}

void TestKeyboard::programChoicesLeaveTheKeyboardWhereItWas() {
    QFETCH(QString, focus);
    QFETCH(Choice, choice);
    QFETCH(int, chosen);
    KeyboardRig rig;
    QVERIFY(rig.active);
    QWidget* target = rig.PlayFirstAndFocus(focus);
    QVERIFY(target != nullptr);
    QTRY_COMPARE(QApplication::focusWidget(), target);

    choice(rig);
    QCOMPARE(SelectedIndex(rig.list), chosen);
    QCOMPARE(rig.Playing(), SONGS[chosen]);
    QCOMPARE(QApplication::focusWidget(), target);
    QCOMPARE(rig.list.currentRow(), 0);

    // Return then plays the song the keyboard is on, not the one chosen for it.
    if (target == &rig.list) {
        PressReturn(rig.list, false);
        QCOMPARE(rig.Playing(), SONGS[0]);
        QCOMPARE(SelectedIndex(rig.list), 0);
    }
}

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
