// The real player as a screen reader and a keyboard user meet it: AT-SPI on a
// private session bus (read through pyatspi), keys through xdotool, sound on
// the suite's null sink.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

#include "tests/e2e/e2e_session.h"

using namespace tunvell;
using namespace tunvell::e2e;

namespace {

// Set by initTestCase when the display, the sound server, pyatspi or dbus-daemon is missing; each
// init then skips, and RunSuite receives the flag.
bool g_environmentMissing = false;

const std::vector<double> TONES = {440, 1000, 2500};

// The probe script, called with a command: tree, getall with a count, or events with a count.
QString Probe() {
    return QStringLiteral(TUNVELL_SOURCE_DIR "/tests/e2e/atspi_probe.py");
}

// Debian's own Python, for which python3-pyatspi is built, even where another
// python3 comes first on the PATH.
QString Python() {
    const QString debian = QStringLiteral("/usr/bin/python3");
    return QFileInfo::exists(debian) ? debian : QStringLiteral("python3");
}

// Counts timeline entries equal to tone. It returns long, so the QCOMPARE calls compare against 0L
// to keep both sides the same type.
long CountOf(const std::vector<double>& timeline, double tone) {
    return std::count(timeline.begin(), timeline.end(), tone);
}

}  // namespace

// Each test runs one player in player_ on a fresh session bus with accessibility turned on, and
// reads the player's objects through the probe. Environment adds the bus to the client
// environment, so the player, the probe and xdotool share one display and one bus.
class AccessibilityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void aScreenReaderReadsTheMainWindow();
    void askingForAllPropertiesAtOnceIsAnswered();
    void theKeyboardPlaysAndStopsASong();
    void anAdvanceBehindTheAboutWindowMovesNoFocus();

private:
    void LayOut(const QStringList& songs, const QByteArray& config);
    bool StartPlayer();
    QProcessEnvironment Environment() const;
    std::optional<QString> MainWindow() const;
    // The program's objects as the probe reads them; empty when it cannot.
    QJsonArray Tree() const;
    QString FocusedName() const;
    // Presses Tab until the control named `name` has the keyboard focus.
    bool TabTo(const QString& name) const;

    QTemporaryDir scratch_;
    VirtualDisplay display_;
    SoundServer sound_;
    SessionBus bus_;
    QString low_;
    QString high_;
    std::unique_ptr<QTemporaryDir> programDir_;
    QProcess player_;
};

void AccessibilityTest::initTestCase() {
    if (const std::optional<QString> missing = StartDesktop(display_, sound_, scratch_.path())) {
        g_environmentMissing = true;
        QSKIP(qPrintable(*missing));
    }
    // pyatspi is tried with the same Python that Tree and the probe use later, and in the plain
    // system environment, because no session bus runs yet.
    if (!Run(Python(), {QStringLiteral("-c"), QStringLiteral("import pyatspi")},
             QProcessEnvironment::systemEnvironment()) ||
        QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        g_environmentMissing = true;
        QSKIP("python3-pyatspi or dbus-daemon is not installed");
    }
    // Long enough to be heard and stopped by a keyboard user.
    for (const auto& [file, tone] : {std::pair{&low_, "440"}, std::pair{&high_, "1000"}}) {
        *file = scratch_.filePath(QStringLiteral("long_%1.mp3").arg(QLatin1String(tone)));
        QVERIFY(Run(QStringLiteral("sox"),
                    {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                     QStringLiteral("-c"), QStringLiteral("2"), *file, QStringLiteral("synth"),
                     QStringLiteral("30"), QStringLiteral("sine"), QLatin1String(tone),
                     QStringLiteral("vol"), QStringLiteral("0.5")},
                    QProcessEnvironment::systemEnvironment(), 60000));
    }
}

// A new session bus is started for every test. Setting IsEnabled on org.a11y.Status before the
// player starts means the player finds accessibility already on.
void AccessibilityTest::init() {
    if (g_environmentMissing) {
        QSKIP("no display, sound server or AT-SPI client");
    }
    QVERIFY(bus_.Start());
    // What a screen reader does when it starts: turn accessibility on for the session.
    QVERIFY(Run(QStringLiteral("dbus-send"),
                {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                 QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                 QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                 QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled"),
                 QStringLiteral("variant:boolean:true")},
                Environment()));
}

// The player is killed before its bus goes and before its directory is removed.
void AccessibilityTest::cleanup() {
    KillProcess(player_);
    // The accessibility bus and its registry leave with the session bus.
    bus_.Stop();
    programDir_.reset();
}

void AccessibilityTest::LayOut(const QStringList& songs, const QByteArray& config) {
    programDir_ = LayOutProgram(QStringLiteral(TUNVELL_BINARY), songs, config);
    QVERIFY(programDir_);
}

QProcessEnvironment AccessibilityTest::Environment() const {
    QProcessEnvironment environment = ClientEnvironment(display_, sound_);
    bus_.AddTo(environment);
    return environment;
}

// After the window appears, Tree is polled every 300 ms for up to 15 s. A final call decides the
// result, so a tree that turns up on the last poll still counts.
bool AccessibilityTest::StartPlayer() {
    player_.setProcessEnvironment(Environment());
    player_.setWorkingDirectory(QDir::tempPath());
    player_.start(programDir_->filePath(QStringLiteral("tunvell")), {});
    if (!player_.waitForStarted(5000) || !MainWindow().has_value()) {
        return false;
    }
    // The program joins the accessibility bus shortly after its window shows.
    QElapsedTimer waited;
    waited.start();
    while (Tree().isEmpty() && waited.elapsed() < 15000) {
        QTest::qWait(300);
    }
    return !Tree().isEmpty();
}

std::optional<QString> AccessibilityTest::MainWindow() const {
    return Desktop(Environment()).WaitForWindow(QStringLiteral("Tunvell v3.6"));
}

// Output that is not a JSON array parses to an empty array, so a failed run and a program not yet
// on the bus both give an empty result.
QJsonArray AccessibilityTest::Tree() const {
    const auto output =
        Run(Python(), {Probe(), QStringLiteral("tree")}, Environment());
    return output ? QJsonDocument::fromJson(output->toUtf8()).array() : QJsonArray();
}

// The first focused entry whose role is not frame, or an empty string when there is none. Skipping
// frames keeps the window itself from being taken for the focused control.
QString AccessibilityTest::FocusedName() const {
    for (const QJsonValue& entry : Tree()) {
        if (entry[QLatin1String("focused")].toBool() &&
            entry[QLatin1String("role")].toString() != QLatin1String("frame")) {
            return entry[QLatin1String("name")].toString();
        }
    }
    return QString();
}

// Checks before each press, so a control that already has focus returns true without any key. At
// most 20 Tab presses are made.
bool AccessibilityTest::TabTo(const QString& name) const {
    const Desktop desktop(Environment());
    for (int presses = 0; presses < 20; ++presses) {
        if (FocusedName() == name) {
            return true;
        }
        desktop.Key(*MainWindow(), QStringLiteral("Tab"));
    }
    return false;
}

// Every focusable, showing entry other than a list item must have a non-blank name, and a failure
// prints its role and path. Slider values must read as text, such as "1:05 / 3:20" for 播放进度 and
// "50%" for 音量. The named controls and the status text for two songs must all be present.
void AccessibilityTest::aScreenReaderReadsTheMainWindow() {
    LayOut({Fixture(QStringLiteral("tone_440.mp3")), Fixture(QStringLiteral("tone_1000.mp3"))},
           QByteArray());
    QVERIFY(StartPlayer());
    const QJsonArray tree = Tree();
    QStringList names;
    for (const QJsonValue& entry : tree) {
        const QString name = entry[QLatin1String("name")].toString();
        names << name;
        if (entry[QLatin1String("focusable")].toBool() &&
            entry[QLatin1String("showing")].toBool() &&
            entry[QLatin1String("role")].toString() != QLatin1String("list item")) {
            QVERIFY2(!name.trimmed().isEmpty(),
                     qPrintable(entry[QLatin1String("role")].toString() + QLatin1String(" ") +
                                entry[QLatin1String("path")].toString()));
        }
        if (entry[QLatin1String("role")].toString() == QLatin1String("status bar")) {
            QCOMPARE(name, QStringLiteral("歌曲：2 首，已经更新播放列表"));
        }
        // What a screen reader speaks for a slider: its text, not its steps.
        const QString valueText = entry[QLatin1String("value_text")].toString();
        if (name == QStringLiteral("播放进度")) {
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d+:\\d\\d / \\d+:\\d\\d$"))
                         .match(valueText)
                         .hasMatch(),
                     qPrintable(valueText));
        } else if (name == QStringLiteral("音量")) {
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d+%$")).match(valueText).hasMatch(),
                     qPrintable(valueText));
        }
    }
    for (const QString& expected :
         {QStringLiteral("播放进度"), QStringLiteral("音量"), QStringLiteral("歌曲列表"),
          QStringLiteral("刷新播放列表"), QStringLiteral("扫描音乐文件夹"),
          QStringLiteral("添加临时歌曲，关闭程序后不保存"), QStringLiteral("播放设置"),
          QStringLiteral("关于Tunvell v3.6"), QStringLiteral("停 止")}) {
        QVERIFY2(names.contains(expected), qPrintable(expected));
    }
    QVERIFY2(names.contains(QStringLiteral("歌曲：2 首，已经更新播放列表")),
             qPrintable(names.join(QLatin1Char('|'))));
}

void AccessibilityTest::askingForAllPropertiesAtOnceIsAnswered() {
    LayOut({Fixture(QStringLiteral("tone_440.mp3"))}, QByteArray());
    QVERIFY(StartPlayer());
    // getall with 50, allowed up to 120 s. More than ten replies and errors together, the main
    // window's name still readable afterwards, and a running player show that the burst of
    // requests was answered without a hang.
    const auto output =
        Run(Python(), {Probe(), QStringLiteral("getall"), QStringLiteral("50")}, Environment(),
            120000);
    QVERIFY(output.has_value());
    const QJsonObject answers = QJsonDocument::fromJson(output->toUtf8()).object();
    QVERIFY2(answers[QLatin1String("replies")].toInt() + answers[QLatin1String("errors")].toInt() >
                 10,
             qPrintable(*output));
    QCOMPARE(answers[QLatin1String("alive_name")].toString(), QStringLiteral("Tunvell v3.6"));
    QCOMPARE(player_.state(), QProcess::Running);
}

// Home and then Down select the second item, the 1000 Hz file, and Return plays it. After Stop, 2
// s pass so that sound already buffered drains; a fresh 2 s recording must then hold neither tone,
// and focus must remain on 停 止.
void AccessibilityTest::theKeyboardPlaysAndStopsASong() {
    LayOut({low_, high_}, "[mode]\npmd=1\n");
    QVERIFY(StartPlayer());
    const Desktop desktop(Environment());
    QVERIFY(TabTo(QStringLiteral("歌曲列表")));

    Recorder recorder;
    QVERIFY(recorder.Start(Environment(), scratch_.filePath(QStringLiteral("keys.raw"))));
    QVERIFY(desktop.Key(*MainWindow(), QStringLiteral("Home")));
    QVERIFY(desktop.Key(*MainWindow(), QStringLiteral("Down")));
    QVERIFY(desktop.Key(*MainWindow(), QStringLiteral("Return")));
    QTest::qWait(3500);
    std::vector<double> timeline = ToneTimeline(recorder.Stop(), TONES);
    // The second song, and never the first.
    QVERIFY2(CountOf(timeline, 1000) >= 4, qPrintable(QString::number(CountOf(timeline, 1000))));
    QCOMPARE(CountOf(timeline, 440), 0L);

    QVERIFY(TabTo(QStringLiteral("停 止")));
    QVERIFY(desktop.Key(*MainWindow(), QStringLiteral("Return")));
    // Past what the sound server still holds, then nothing more.
    QTest::qWait(2000);
    QVERIFY(recorder.Start(Environment(), scratch_.filePath(QStringLiteral("stopped.raw"))));
    QTest::qWait(2000);
    timeline = ToneTimeline(recorder.Stop(), TONES);
    QCOMPARE(CountOf(timeline, 1000) + CountOf(timeline, 440), 0L);
    QCOMPARE(FocusedName(), QStringLiteral("停 止"));
}

// The three fixtures hold no sound, so with these settings the player keeps advancing through them
// while the About window is open.
void AccessibilityTest::anAdvanceBehindTheAboutWindowMovesNoFocus() {
    // Loop play from start-up through files that hold no sound: each progress
    // tick finds nothing playing and moves on to the next, so the advance
    // comes every second whatever the sound server is doing.
    LayOut({Fixture(QStringLiteral("not_audio.mp3")), Fixture(QStringLiteral("random_bytes.mp3")),
            Fixture(QStringLiteral("empty.mp3"))},
           "[mode]\npmd=1\n[autorun]\npar=1\n");
    QVERIFY(StartPlayer());
    const Desktop desktop(Environment());
    QVERIFY(TabTo(QStringLiteral("关于Tunvell v3.6")));
    QVERIFY(desktop.Key(*MainWindow(), QStringLiteral("Return")));
    QVERIFY(desktop.WaitForWindow(QStringLiteral("关于")).has_value());
    QTest::qWait(500);

    // Listen while the list goes on behind the About window.
    QProcess listener;
    listener.setProcessEnvironment(Environment());
    // The probe prints a line containing "listening" once it is subscribed, and the test waits for
    // it. Reading that line consumes it, so readAllStandardOutput later holds only the JSON array
    // of events.
    listener.start(Python(), {Probe(), QStringLiteral("events"), QStringLiteral("6")});
    QVERIFY(listener.waitForReadyRead(10000));
    QVERIFY(listener.readLine().contains("listening"));
    QVERIFY(listener.waitForFinished(30000));
    const QByteArray heard = listener.readAllStandardOutput();
    const QJsonArray events = QJsonDocument::fromJson(heard).array();

    int announcements = 0;
    for (const QJsonValue& event : events) {
        const QString type = event[QLatin1String("type")].toString();
        const QString role = event[QLatin1String("role")].toString();
        // Fails on any event type that starts with "focus", and on any type containing "focused"
        // whose detail1 is 1, with the event's type, role and name printed.
        QVERIFY2(!type.startsWith(QLatin1String("focus")) &&
                     !(type.contains(QLatin1String("focused")) &&
                       event[QLatin1String("detail1")].toInt() == 1),
                 qPrintable(type + QLatin1String(" ") + role + QLatin1String(" ") +
                            event[QLatin1String("name")].toString()));
        if (role == QLatin1String("status bar") &&
            event[QLatin1String("name")].toString().contains(QStringLiteral("正在播放"))) {
            ++announcements;
        }
    }
    // The list did go on, and the status bar told of each step.
    QVERIFY2(announcements >= 3, heard.constData());
    QVERIFY(desktop.WindowExists(QStringLiteral("关于")));
}

// As in the other suite, a core application object drives the external processes, and RunSuite
// gets the missing-environment flag.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    AccessibilityTest test;
    return RunSuite(test, argc, argv, g_environmentMissing);
}

#include "test_e2e_accessibility.moc"
