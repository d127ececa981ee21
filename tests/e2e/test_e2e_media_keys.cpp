// The real player driven by the desktop's media controls: playerctl over a
// private session bus, with the suite's display and sound server.
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

#include "tests/e2e/e2e_session.h"

using namespace tunvell;
using namespace tunvell::e2e;

namespace {

bool g_environmentMissing = false;

const std::vector<double> TONES = {440, 1000, 2500};
const QPoint PLAY_BUTTON(97, 111);
// The first item of 列表框歌曲.
const QPoint FIRST_SONG(300, 16);

QString Fixture(const QString& name) {
    return QStringLiteral(TUNVELL_SOURCE_DIR "/tests/fixtures/") + name;
}

long CountOf(const std::vector<double>& timeline, double tone) {
    return std::count(timeline.begin(), timeline.end(), tone);
}

}  // namespace

class MediaKeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void playerctlPlaysSeeksAndSkips();
    void withoutASessionBusThePlayerPlaysAsBefore();
    void aBusThatGoesAwayChangesNothingElse();

private:
    void LayOut(const QStringList& songs, const QByteArray& config);
    bool StartPlayer(const QProcessEnvironment& environment);
    QProcessEnvironment WithBus() const;
    std::optional<QString> Playerctl(const QStringList& arguments) const;
    std::optional<QString> MainWindow() const;

    QTemporaryDir scratch_;
    VirtualDisplay display_;
    SoundServer sound_;
    SessionBus bus_;
    QString longSong_;
    std::unique_ptr<QTemporaryDir> programDir_;
    QProcess player_;
};

void MediaKeysTest::initTestCase() {
    if (const std::optional<QString> missing = StartDesktop(display_, sound_, scratch_.path())) {
        g_environmentMissing = true;
        QSKIP(qPrintable(*missing));
    }
    if (QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty()) {
        g_environmentMissing = true;
        QSKIP("playerctl is not installed");
    }
    // Long enough to seek 30 s into it.
    longSong_ = scratch_.filePath(QStringLiteral("long_1000.mp3"));
    QVERIFY(Run(QStringLiteral("sox"),
                {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                 QStringLiteral("-c"), QStringLiteral("2"), longSong_, QStringLiteral("synth"),
                 QStringLiteral("40"), QStringLiteral("sine"), QStringLiteral("1000"),
                 QStringLiteral("vol"), QStringLiteral("0.5")},
                QProcessEnvironment::systemEnvironment(), 60000));
}

void MediaKeysTest::init() {
    if (g_environmentMissing) {
        QSKIP("no display, sound server or playerctl");
    }
    QVERIFY(bus_.Start());
}

void MediaKeysTest::cleanup() {
    KillProcess(player_);
    bus_.Stop();
    programDir_.reset();
}

void MediaKeysTest::LayOut(const QStringList& songs, const QByteArray& config) {
    programDir_ = LayOutProgram(QStringLiteral(TUNVELL_BINARY), songs, config);
    QVERIFY(programDir_);
}

QProcessEnvironment MediaKeysTest::WithBus() const {
    QProcessEnvironment environment = ClientEnvironment(display_, sound_);
    bus_.AddTo(environment);
    return environment;
}

bool MediaKeysTest::StartPlayer(const QProcessEnvironment& environment) {
    player_.setProcessEnvironment(environment);
    player_.setWorkingDirectory(QDir::tempPath());
    player_.start(programDir_->filePath(QStringLiteral("tunvell")), {});
    return player_.waitForStarted(5000) && MainWindow().has_value();
}

std::optional<QString> MediaKeysTest::MainWindow() const {
    return Desktop(ClientEnvironment(display_, sound_))
        .WaitForWindow(QStringLiteral("Tunvell v3.6"));
}

std::optional<QString> MediaKeysTest::Playerctl(const QStringList& arguments) const {
    const auto output = Run(QStringLiteral("playerctl"),
                            QStringList{QStringLiteral("--player=tunvell")} + arguments, WithBus());
    return output ? std::optional<QString>(output->trimmed()) : std::nullopt;
}

void MediaKeysTest::playerctlPlaysSeeksAndSkips() {
    LayOut({longSong_, Fixture(QStringLiteral("tone_440.mp3"))}, "[mode]\npmd=1\n");
    QVERIFY(StartPlayer(WithBus()));
    // The player's name comes just after its window.
    QTRY_VERIFY_WITH_TIMEOUT(Playerctl({QStringLiteral("status")}).has_value(), 5000);
    QCOMPARE(*Playerctl({QStringLiteral("status")}), QStringLiteral("Stopped"));
    QVERIFY(Desktop(WithBus()).Click(*MainWindow(), FIRST_SONG.x(), FIRST_SONG.y()));

    // play-pause starts the selected song, as the play button does.
    Recorder recorder;
    QVERIFY(recorder.Start(WithBus(), scratch_.filePath(QStringLiteral("play.raw"))));
    QVERIFY(Playerctl({QStringLiteral("play-pause")}));
    QTest::qWait(3000);
    std::vector<double> timeline = ToneTimeline(recorder.Stop(), TONES);
    QVERIFY2(CountOf(timeline, 1000) >= 4, qPrintable(QString::number(CountOf(timeline, 1000))));
    QCOMPARE(*Playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));
    // The title the window shows: the file name without ".mp3".
    QCOMPARE(*Playerctl({QStringLiteral("metadata"), QStringLiteral("title")}),
             QStringLiteral("long_1000"));

    // position 30 moves to the slider step nearest 30 s.
    QVERIFY(Playerctl({QStringLiteral("position"), QStringLiteral("30")}));
    const double position =
        Playerctl({QStringLiteral("position")}).value_or(QStringLiteral("-1")).toDouble();
    QVERIFY2(position >= 29.9 && position < 32.0, qPrintable(QString::number(position)));

    // next plays the next song of the list.
    QVERIFY(recorder.Start(WithBus(), scratch_.filePath(QStringLiteral("next.raw"))));
    QVERIFY(Playerctl({QStringLiteral("next")}));
    QTest::qWait(2500);
    timeline = ToneTimeline(recorder.Stop(), TONES);
    QVERIFY2(CountOf(timeline, 440) >= 3, qPrintable(QString::number(CountOf(timeline, 440))));
    QCOMPARE(*Playerctl({QStringLiteral("metadata"), QStringLiteral("title")}),
             QStringLiteral("tone_440"));
}

void MediaKeysTest::withoutASessionBusThePlayerPlaysAsBefore() {
    LayOut({Fixture(QStringLiteral("tone_440.mp3"))}, "[mode]\npmd=1\n[autorun]\npar=1\n");
    QProcessEnvironment environment = ClientEnvironment(display_, sound_);
    RemoveSessionBus(environment);
    Recorder recorder;
    QVERIFY(recorder.Start(environment, scratch_.filePath(QStringLiteral("nobus.raw"))));
    QVERIFY(StartPlayer(environment));
    // Start-up, the first progress tick a second later and the server's delay
    // come before the first sound: leave room for a busy machine.
    QTest::qWait(5000);
    const std::vector<double> timeline = ToneTimeline(recorder.Stop(), TONES);
    QVERIFY2(CountOf(timeline, 440) >= 4, qPrintable(QString::number(CountOf(timeline, 440))));
    QCOMPARE(player_.state(), QProcess::Running);
    // Nothing reached the suite's bus either.
    QVERIFY(!Playerctl({QStringLiteral("status")}).has_value());
}

void MediaKeysTest::aBusThatGoesAwayChangesNothingElse() {
    LayOut({longSong_}, "[mode]\npmd=1\n");
    QVERIFY(StartPlayer(WithBus()));
    QTRY_VERIFY_WITH_TIMEOUT(Playerctl({QStringLiteral("status")}).has_value(), 5000);
    QVERIFY(Desktop(WithBus()).Click(*MainWindow(), FIRST_SONG.x(), FIRST_SONG.y()));
    QVERIFY(Playerctl({QStringLiteral("play-pause")}));
    QTest::qWait(1500);

    bus_.Stop();
    Recorder recorder;
    QVERIFY(recorder.Start(WithBus(), scratch_.filePath(QStringLiteral("gone.raw"))));
    QTest::qWait(2500);
    // Still playing; then the play button still pauses it.
    QVERIFY(Desktop(WithBus()).Click(*MainWindow(), PLAY_BUTTON.x(), PLAY_BUTTON.y()));
    QTest::qWait(2500);
    const std::vector<double> timeline = ToneTimeline(recorder.Stop(), TONES);
    QCOMPARE(player_.state(), QProcess::Running);
    // At least a second of the song after the bus went: the recorder's own
    // start takes part of the first 2.5 s.
    QVERIFY2(CountOf(timeline, 1000) >= 4, qPrintable(QString::number(CountOf(timeline, 1000))));
    // The last second is silent: paused.
    QCOMPARE(CountOf(std::vector<double>(timeline.end() - 4, timeline.end()), 1000), 0L);
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    MediaKeysTest test;
    return RunSuite(test, argc, argv, g_environmentMissing);
}

#include "test_e2e_media_keys.moc"
