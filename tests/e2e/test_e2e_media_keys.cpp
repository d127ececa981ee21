// The real player driven by the desktop's media controls: playerctl over a
// private session bus, with the suite's display and sound server.
#include <QtTest>

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>

#include "tests/e2e/e2e_session.h"

using namespace tunvell;
using namespace tunvell::e2e;

namespace {

bool g_environmentMissing = false;

const std::vector<double> TONES = {440, 1000, 2500};
const QPoint PLAY_BUTTON(97, 111);
const QPoint ABOUT_BUTTON(503, 122);
// The first item of 列表框歌曲.
const QPoint FIRST_SONG(300, 16);

const QString PLAYER_INTERFACE = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString ROOT_INTERFACE = QStringLiteral("org.mpris.MediaPlayer2");
const QString ERROR_PREFIX = QStringLiteral("org.mpris.MediaPlayer2.tunvell.Error.");

// How long each call over the bus took, gdbus's own start included; shown at
// the end of the run, never judged.
QStringList g_timings;

// A call through gdbus as a desktop program makes it: its answer, or the
// error's name.
struct Answer {
    bool replied = false;
    QString text;  // the reply, or the error's name and message
    qint64 milliseconds = 0;
};

long CountOf(const std::vector<double>& timeline, double tone) {
    return std::count(timeline.begin(), timeline.end(), tone);
}

// A timeline as text, for the message of a failed check.
QString Shown(const std::vector<double>& timeline) {
    QStringList tones;
    for (const double tone : timeline) {
        tones << QString::number(tone);
    }
    return tones.join(QLatin1Char(' '));
}

}  // namespace

class MediaKeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void cleanupTestCase();

    void playerctlPlaysSeeksAndSkips();
    void callsAreAnsweredAtOnce();
    void playOnAnEmptyListOpensNoDialog();
    void stoppedTheDesktopNamesTheSongPlayWouldStart();
    void seeksGoWhereAskedAndAreHeardThere();
    void aSongThatEndsWithNoAdvanceLeavesThePlayerStopped();
    void withoutASessionBusThePlayerPlaysAsBefore();
    void aBusThatGoesAwayChangesNothingElse();

private:
    Answer Call(const QString& interface, const QString& method,
                const QStringList& arguments = {}) const;
    // Starts the first song of the list as the user would: a click on it, then
    // play-pause from the desktop.
    void StartFirstSong();
    // The Metadata property as gdbus prints it.
    QString Metadata() const;
    // Keeps something listening to the null sink. Unheard, the sink does not
    // always take a new player's sound: its song then stays at 0 s (seen with
    // players before the desktop bus changed, too).
    std::unique_ptr<Recorder> Listen();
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

void MediaKeysTest::cleanupTestCase() {
    if (!g_timings.isEmpty()) {
        qInfo().noquote() << "Calls over the bus (ms, gdbus's start included):"
                          << g_timings.join(QStringLiteral(", "));
    }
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

Answer MediaKeysTest::Call(const QString& interface, const QString& method,
                           const QStringList& arguments) const {
    QProcess gdbus;
    gdbus.setProcessEnvironment(WithBus());
    QElapsedTimer clock;
    clock.start();
    gdbus.start(QStringLiteral("gdbus"),
                QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                            QStringLiteral("--dest"), QStringLiteral("org.mpris.MediaPlayer2.tunvell"),
                            QStringLiteral("--object-path"), QStringLiteral("/org/mpris/MediaPlayer2"),
                            QStringLiteral("--timeout"), QStringLiteral("25"),
                            QStringLiteral("--method"), interface + QLatin1Char('.') + method} +
                    arguments);
    Answer answer;
    if (!gdbus.waitForFinished(30000)) {
        KillProcess(gdbus);
        answer.text = QStringLiteral("no answer");
        return answer;
    }
    answer.milliseconds = clock.elapsed();
    g_timings << QStringLiteral("%1 %2").arg(method).arg(answer.milliseconds);
    answer.replied = gdbus.exitCode() == 0;
    answer.text = QString::fromUtf8(answer.replied ? gdbus.readAllStandardOutput()
                                                   : gdbus.readAllStandardError())
                      .trimmed();
    return answer;
}

QString MediaKeysTest::Metadata() const {
    return Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                {PLAYER_INTERFACE, QStringLiteral("Metadata")})
        .text;
}

std::unique_ptr<Recorder> MediaKeysTest::Listen() {
    auto listener = std::make_unique<Recorder>();
    if (!listener->Start(WithBus(), scratch_.filePath(QStringLiteral("listener.raw")))) {
        return nullptr;
    }
    return listener;
}

void MediaKeysTest::StartFirstSong() {
    QVERIFY(StartPlayer(WithBus()));
    // The player's name comes just after its window.
    QTRY_VERIFY_WITH_TIMEOUT(Playerctl({QStringLiteral("status")}).has_value(), 5000);
    QVERIFY(Desktop(WithBus()).Click(*MainWindow(), FIRST_SONG.x(), FIRST_SONG.y()));
    QVERIFY(Playerctl({QStringLiteral("play-pause")}));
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

    // position 30 goes to 30 s itself, not to a slider step near it.
    QVERIFY(Playerctl({QStringLiteral("position"), QStringLiteral("30")}));
    const double position =
        Playerctl({QStringLiteral("position")}).value_or(QStringLiteral("-1")).toDouble();
    QVERIFY2(position >= 30.0 && position < 31.0, qPrintable(QString::number(position)));

    // next plays the next song of the list.
    QVERIFY(recorder.Start(WithBus(), scratch_.filePath(QStringLiteral("next.raw"))));
    QVERIFY(Playerctl({QStringLiteral("next")}));
    QTest::qWait(2500);
    timeline = ToneTimeline(recorder.Stop(), TONES);
    QVERIFY2(CountOf(timeline, 440) >= 3, qPrintable(QString::number(CountOf(timeline, 440))));
    QCOMPARE(*Playerctl({QStringLiteral("metadata"), QStringLiteral("title")}),
             QStringLiteral("tone_440"));
}

void MediaKeysTest::callsAreAnsweredAtOnce() {
    // The second song's file is gone by the time it is started.
    const QString gone = scratch_.filePath(QStringLiteral("gone.mp3"));
    QFile::remove(gone);
    QVERIFY(QFile::copy(Fixture(QStringLiteral("tone_440.mp3")), gone));
    LayOut({longSong_, gone}, "[mode]\npmd=1\n");
    QVERIFY(QFile::remove(gone));
    const std::unique_ptr<Recorder> listener = Listen();
    QVERIFY(listener);
    QVERIFY(StartPlayer(WithBus()));
    QTRY_VERIFY_WITH_TIMEOUT(Playerctl({QStringLiteral("status")}).has_value(), 5000);
    const Desktop desktop(WithBus());

    // Nothing selected: Next has nothing to act on, and says so.
    Answer answer = Call(PLAYER_INTERFACE, QStringLiteral("Next"));
    QVERIFY2(!answer.replied && answer.text.contains(ERROR_PREFIX + QLatin1String("NoSelection")),
             qPrintable(answer.text));

    QVERIFY(desktop.Click(*MainWindow(), FIRST_SONG.x(), FIRST_SONG.y()));
    answer = Call(PLAYER_INTERFACE, QStringLiteral("PlayPause"));
    QVERIFY2(answer.replied, qPrintable(answer.text));
    QTRY_COMPARE_WITH_TIMEOUT(*Playerctl({QStringLiteral("status")}), QStringLiteral("Playing"),
                              5000);

    // While the About window is open, commands are refused at once and never
    // run; Raise still brings the player and its window forward.
    QVERIFY(desktop.Click(*MainWindow(), ABOUT_BUTTON.x(), ABOUT_BUTTON.y()));
    const std::optional<QString> about = desktop.WaitForWindow(QStringLiteral("关于"));
    QVERIFY(about);
    for (const char* method : {"Pause", "Stop", "Next", "PlayPause"}) {
        answer = Call(PLAYER_INTERFACE, QString::fromLatin1(method));
        QVERIFY2(!answer.replied && answer.text.contains(ERROR_PREFIX + QLatin1String("Busy")),
                 qPrintable(answer.text));
    }
    answer = Call(ROOT_INTERFACE, QStringLiteral("Quit"));
    QVERIFY2(!answer.replied && answer.text.contains(ERROR_PREFIX + QLatin1String("Busy")),
             qPrintable(answer.text));
    QVERIFY(desktop.Minimise(*MainWindow()));
    answer = Call(ROOT_INTERFACE, QStringLiteral("Raise"));
    QVERIFY2(answer.replied, qPrintable(answer.text));
    QTRY_VERIFY_WITH_TIMEOUT(desktop.WindowExists(QStringLiteral("Tunvell v3.6")), 5000);
    QVERIFY(desktop.WindowExists(QStringLiteral("关于")));

    Recorder recorder;
    QVERIFY(recorder.Start(WithBus(), scratch_.filePath(QStringLiteral("after_about.raw"))));
    QVERIFY(desktop.Key(*about, QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(!desktop.WindowExists(QStringLiteral("关于")), 5000);
    QTest::qWait(2500);
    // Nothing that was refused ran once the window closed: the song plays on.
    const std::vector<double> timeline = ToneTimeline(recorder.Stop(), TONES);
    QVERIFY2(CountOf(timeline, 1000) >= 6, qPrintable(Shown(timeline)));
    QCOMPARE(player_.state(), QProcess::Running);
    QCOMPARE(*Playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));

    // Next onto the missing file: the call is answered, then the window's own
    // box about the file comes and waits for the user.
    answer = Call(PLAYER_INTERFACE, QStringLiteral("Next"));
    QVERIFY2(answer.replied, qPrintable(answer.text));
    const std::optional<QString> box = desktop.WaitForWindow(QStringLiteral("信息："));
    QVERIFY(box);
    // The box is still open: the desktop's next command waits for nothing either.
    answer = Call(PLAYER_INTERFACE, QStringLiteral("Play"));
    QVERIFY2(!answer.replied && answer.text.contains(ERROR_PREFIX + QLatin1String("Busy")),
             qPrintable(answer.text));
    QVERIFY(desktop.Key(*box, QStringLiteral("Return")));
    QTRY_VERIFY_WITH_TIMEOUT(!desktop.WindowExists(QStringLiteral("信息：")), 5000);
}

void MediaKeysTest::playOnAnEmptyListOpensNoDialog() {
    LayOut({}, "[mode]\npmd=1\n");
    QVERIFY(StartPlayer(WithBus()));
    QTRY_VERIFY_WITH_TIMEOUT(Playerctl({QStringLiteral("status")}).has_value(), 5000);
    // Nothing to name: the NoTrack id alone.
    const QString metadata = Metadata();
    QVERIFY2(metadata.contains(QLatin1String("'/org/mpris/MediaPlayer2/TrackList/NoTrack'")) &&
                 !metadata.contains(QLatin1String("xesam")),
             qPrintable(metadata));
    for (const char* method : {"Play", "PlayPause"}) {
        const Answer answer = Call(PLAYER_INTERFACE, QString::fromLatin1(method));
        QVERIFY2(!answer.replied &&
                     answer.text.contains(ERROR_PREFIX + QLatin1String("NothingToPlay")),
                 qPrintable(answer.text));
    }
    // The play button's "打开" dialog did not open, and does not later.
    QTest::qWait(1000);
    QVERIFY(!Desktop(WithBus()).WindowExists(QStringLiteral("打开")));
    QCOMPARE(player_.state(), QProcess::Running);
}

void MediaKeysTest::stoppedTheDesktopNamesTheSongPlayWouldStart() {
    LayOut({longSong_, Fixture(QStringLiteral("tone_440.mp3"))}, "[mode]\npmd=1\n");
    QVERIFY(StartPlayer(WithBus()));
    QTRY_VERIFY_WITH_TIMEOUT(Playerctl({QStringLiteral("status")}).has_value(), 5000);
    // A database song never played yet: its file and its length, learnt
    // without a sound, and the start as the place.
    QVERIFY(Desktop(WithBus()).Click(*MainWindow(), FIRST_SONG.x(), FIRST_SONG.y()));
    QTRY_COMPARE_WITH_TIMEOUT(*Playerctl({QStringLiteral("metadata"), QStringLiteral("title")}),
                              QStringLiteral("long_1000"), 5000);
    const QString url = *Playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")});
    QVERIFY2(
        url.startsWith(QLatin1String("file:///")) && url.endsWith(QLatin1String("/long_1000.mp3")),
        qPrintable(url));
    const double length = Playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")})
                              .value_or(QStringLiteral("-1"))
                              .toDouble();
    // Forty seconds, give or take the encoder's padding.
    QVERIFY2(length > 39.5e6 && length < 40.5e6, qPrintable(QString::number(length, 'f', 0)));
    QCOMPARE(*Playerctl({QStringLiteral("status")}), QStringLiteral("Stopped"));
    QCOMPARE(*Playerctl({QStringLiteral("position")}), QStringLiteral("0.000000"));

    // Play starts exactly that song.
    QVERIFY(Playerctl({QStringLiteral("play")}));
    QTRY_COMPARE_WITH_TIMEOUT(*Playerctl({QStringLiteral("status")}), QStringLiteral("Playing"),
                              5000);
    QCOMPARE(*Playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}), url);
    QCOMPARE(Playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")})
                 .value_or(QString())
                 .toDouble(),
             length);
}

void MediaKeysTest::seeksGoWhereAskedAndAreHeardThere() {
    // Five seconds of 440 Hz, then five of 1000 Hz; then a 2500 Hz song.
    const QString low = scratch_.filePath(QStringLiteral("low.wav"));
    const QString high = scratch_.filePath(QStringLiteral("high.wav"));
    const QString twoTones = scratch_.filePath(QStringLiteral("two_tones.mp3"));
    for (const auto& [file, tone] : {std::pair{low, "440"}, std::pair{high, "1000"}}) {
        QVERIFY(Run(QStringLiteral("sox"),
                    {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                     QStringLiteral("-c"), QStringLiteral("2"), file, QStringLiteral("synth"),
                     QStringLiteral("5"), QStringLiteral("sine"), QString::fromLatin1(tone),
                     QStringLiteral("vol"), QStringLiteral("0.5")},
                    QProcessEnvironment::systemEnvironment(), 60000));
    }
    QVERIFY(Run(QStringLiteral("sox"), {low, high, twoTones},
                QProcessEnvironment::systemEnvironment(), 60000));
    LayOut({twoTones, Fixture(QStringLiteral("tone_2500.mp3"))}, "[mode]\npmd=1\n");
    const std::unique_ptr<Recorder> listener = Listen();
    QVERIFY(listener);
    StartFirstSong();
    QTRY_COMPARE_WITH_TIMEOUT(*Playerctl({QStringLiteral("status")}), QStringLiteral("Playing"),
                              5000);
    const auto position = [this] {
        return Playerctl({QStringLiteral("position")}).value_or(QStringLiteral("-1")).toDouble();
    };
    const auto heard = [this](const QString& name, double seconds) {
        Recorder recorder;
        if (!recorder.Start(WithBus(), scratch_.filePath(name))) {
            return std::vector<double>();
        }
        QTest::qWait(static_cast<int>(seconds * 1000));
        // The first half second may still be what the server held before.
        std::vector<double> timeline = ToneTimeline(recorder.Stop(), TONES);
        timeline.erase(timeline.begin(), timeline.begin() + std::min<long>(2, timeline.size()));
        return timeline;
    };

    // Into the second half: 1000 Hz from there on.
    QVERIFY(Playerctl({QStringLiteral("position"), QStringLiteral("7")}));
    double at = position();
    QVERIFY2(at >= 7.0 && at < 7.5, qPrintable(QString::number(at)));
    std::vector<double> timeline = heard(QStringLiteral("at7.raw"), 3.0);
    QVERIFY2(CountOf(timeline, 1000) >= 3 && CountOf(timeline, 440) == 0,
             qPrintable(Shown(timeline)));

    // Back to the very start, which no slider step reaches.
    const QString track =
        QRegularExpression(QStringLiteral("objectpath '([^']+)'")).match(Metadata()).captured(1);
    QVERIFY(track.startsWith(QLatin1Char('/')));
    Answer answer = Call(PLAYER_INTERFACE, QStringLiteral("SetPosition"),
                         {track, QStringLiteral("0")});
    QVERIFY2(answer.replied, qPrintable(answer.text));
    at = position();
    QVERIFY2(at >= 0.0 && at < 0.5, qPrintable(QString::number(at)));
    timeline = heard(QStringLiteral("at0.raw"), 3.0);
    QVERIFY2(CountOf(timeline, 440) >= 3 && CountOf(timeline, 1000) == 0,
             qPrintable(Shown(timeline)));

    // A negative place is no place: nothing moves.
    answer = Call(PLAYER_INTERFACE, QStringLiteral("SetPosition"), {track, QStringLiteral("int64 -5")});
    QVERIFY2(answer.replied, qPrintable(answer.text));
    QVERIFY2(position() >= 1.5, qPrintable(QString::number(position())));

    // The smallest goes back to the start of the song.
    answer = Call(PLAYER_INTERFACE, QStringLiteral("Seek"),
                  {QStringLiteral("int64 %1").arg(LLONG_MIN)});
    QVERIFY2(answer.replied, qPrintable(answer.text));
    at = position();
    QVERIFY2(at >= 0.0 && at < 0.5, qPrintable(QString::number(at)));

    // The largest offset, added without overflow, is past the end: the next song.
    answer = Call(PLAYER_INTERFACE, QStringLiteral("Seek"),
                  {QStringLiteral("int64 %1").arg(LLONG_MAX)});
    QVERIFY2(answer.replied, qPrintable(answer.text));
    QTRY_COMPARE_WITH_TIMEOUT(*Playerctl({QStringLiteral("metadata"), QStringLiteral("title")}),
                              QStringLiteral("tone_2500"), 5000);
    timeline = heard(QStringLiteral("next.raw"), 3.0);
    QVERIFY2(CountOf(timeline, 2500) >= 3, qPrintable(Shown(timeline)));
}

void MediaKeysTest::aSongThatEndsWithNoAdvanceLeavesThePlayerStopped() {
    // Play mode 2: no song follows.
    const QString song = scratch_.filePath(QStringLiteral("short_1000.mp3"));
    QVERIFY(Run(QStringLiteral("sox"),
                {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                 QStringLiteral("-c"), QStringLiteral("2"), song, QStringLiteral("synth"),
                 QStringLiteral("3"), QStringLiteral("sine"), QStringLiteral("1000"),
                 QStringLiteral("vol"), QStringLiteral("0.5")},
                QProcessEnvironment::systemEnvironment(), 60000));
    LayOut({song}, "[mode]\npmd=2\n");
    const std::unique_ptr<Recorder> listener = Listen();
    QVERIFY(listener);
    StartFirstSong();
    QTRY_COMPARE_WITH_TIMEOUT(*Playerctl({QStringLiteral("status")}), QStringLiteral("Playing"),
                              5000);
    // Three seconds of song and the sound server's delay, on a busy machine.
    QStringList seen;
    for (int i = 0; i < 40 && Playerctl({QStringLiteral("status")}) != QStringLiteral("Stopped");
         ++i) {
        seen << Playerctl({QStringLiteral("position")}).value_or(QString());
        QTest::qWait(500);
    }
    QVERIFY2(Playerctl({QStringLiteral("status")}) == QStringLiteral("Stopped"),
             qPrintable(seen.join(QLatin1Char(' '))));
    // What play would start again, from its beginning.
    QCOMPARE(*Playerctl({QStringLiteral("metadata"), QStringLiteral("title")}),
             QStringLiteral("short_1000"));
    QCOMPARE(*Playerctl({QStringLiteral("position")}), QStringLiteral("0.000000"));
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
