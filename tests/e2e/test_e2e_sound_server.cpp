// The real player while its sound server goes away and comes back, comes up
// only after the player, suspends its output, or asks for audio in long
// blocks: heard from outside on the suite's own PulseAudio.
#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>

#include "tests/e2e/e2e_session.h"

using namespace tunvell;
using namespace tunvell::e2e;

namespace {

// Exit code that CTest reports as "skipped".
bool g_environmentMissing = false;

constexpr int SAMPLE_RATE = 44100;
// The song is a rising sweep, so that the pitch heard tells the place in it.
constexpr double SWEEP_SECONDS = 40;
constexpr double SWEEP_FROM_HZ = 200;
constexpr double SWEEP_TO_HZ = 2200;
// A stretch counts as sound above this level (the sweep is at half scale,
// under a slow tremolo that never takes it below a quarter).
constexpr double SOUND_RMS = 0.05;
// The player's own output buffer, in seconds (8192 frames at 44.1 kHz).
constexpr double OUTPUT_BUFFER_SECONDS = 8192.0 / SAMPLE_RATE;

// Client coordinates of controls in the main window.
const QPoint PLAY_BUTTON(97, 111);
const QPoint VOLUME_SLIDER(229, 54);
// The spectrum canvas inside its one-pixel edge.
const QRect CANVAS_INTERIOR(16, 33, 202, 43);

// The pitch of each tenth of a second of the song, as made (see Pitches).
std::vector<double> g_songPitches;

// Where in the song a pitch is heard: read off the song's own pitches, so
// that the law of the sweep does not matter, only that it rises.
double PlaceOfPitch(double hertz) {
    const auto above = std::lower_bound(g_songPitches.begin(), g_songPitches.end(), hertz);
    if (above == g_songPitches.begin() || above == g_songPitches.end()) {
        return above == g_songPitches.begin() ? 0.0 : SWEEP_SECONDS;
    }
    const double from = *(above - 1);
    const double share = (hertz - from) / (*above - from);
    return (static_cast<double>(above - g_songPitches.begin()) - 1 + share) / 10;
}

// The recording cut into tenths of a second: each one's pitch from the time
// between its first and last rising zero crossings, or nullopt when it is
// silent.
std::vector<std::optional<double>> Pitches(const std::vector<float>& samples) {
    constexpr size_t STRETCH = SAMPLE_RATE / 10;
    std::vector<std::optional<double>> pitches;
    for (size_t from = 0; from + STRETCH <= samples.size(); from += STRETCH) {
        double energy = 0;
        int rises = 0;
        double first = 0;
        double last = 0;
        for (size_t i = from; i < from + STRETCH; ++i) {
            energy += static_cast<double>(samples[i]) * samples[i];
            if (i > from && samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
                // Where the line between the two samples crosses zero.
                const double at = static_cast<double>(i - 1) +
                                  samples[i - 1] / static_cast<double>(samples[i - 1] - samples[i]);
                first = rises == 0 ? at : first;
                last = at;
                ++rises;
            }
        }
        if (std::sqrt(energy / STRETCH) < SOUND_RMS || rises < 3) {
            pitches.emplace_back(std::nullopt);
        } else {
            pitches.emplace_back((rises - 1) * SAMPLE_RATE / (last - first));
        }
    }
    return pitches;
}

// When sound is first heard in the recording (seconds) and where in the song
// it is; nullopt when it stays silent.
struct Heard {
    double at = 0;
    double place = 0;
};
std::optional<Heard> FirstSound(const std::vector<float>& samples) {
    const auto pitches = Pitches(samples);
    for (size_t i = 0; i + 2 < pitches.size(); ++i) {
        // Two tenths in a row, past the fade-in of the first.
        if (pitches[i] && pitches[i + 1] && pitches[i + 2]) {
            return Heard{static_cast<double>(i) / 10, PlaceOfPitch(*pitches[i + 2]) - 0.2};
        }
    }
    return std::nullopt;
}
// The longest run of silence (seconds) between the first and the last sound
// of the recording, in stretches of 10 ms.
double LongestGap(const std::vector<float>& samples) {
    constexpr size_t STRETCH = SAMPLE_RATE / 100;
    std::vector<bool> sounding;
    for (size_t from = 0; from + STRETCH <= samples.size(); from += STRETCH) {
        double energy = 0;
        for (size_t i = from; i < from + STRETCH; ++i) {
            energy += static_cast<double>(samples[i]) * samples[i];
        }
        sounding.push_back(std::sqrt(energy / STRETCH) >= SOUND_RMS);
    }
    const auto first = std::find(sounding.begin(), sounding.end(), true);
    const auto last = std::find(sounding.rbegin(), sounding.rend(), true).base();
    size_t longest = 0;
    size_t run = 0;
    for (auto at = first; at < last; ++at) {
        run = *at ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return static_cast<double>(longest) / 100;
}

std::optional<double> LastPlace(const std::vector<float>& samples) {
    const auto pitches = Pitches(samples);

    for (size_t i = pitches.size(); i-- > 2;) {
        if (pitches[i] && pitches[i - 1] && pitches[i - 2]) {
            return PlaceOfPitch(*pitches[i - 1]) + 0.1;
        }
    }
    return std::nullopt;
}

}  // namespace

class SoundServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void soundReturnsAfterTheServerRestartsWhilePlaying();
    void pausedSongResumesInPlaceAfterTheServerRestarts();
    void soundComesOnceAServerStartsAfterThePlayer();
    void oneStreamAndAMovingPlaceOnLongBlocks_data();
    void oneStreamAndAMovingPlaceOnLongBlocks();
    void songGoesOnAfterTheSinkIsSuspended();
    void busyMachineKeepsTheStreamWhole();
    void soundFollowsItsOutput_data();
    void soundFollowsItsOutput();
    void sinkSuspendedForGoodHoldsThePlace();
    void serverComingAndGoingLeaksNothing();

private:
    void LayOut();
    bool StartPlayer(QProcess& player, const QProcessEnvironment& environment);
    QProcessEnvironment PlayerEnvironment() const;
    std::optional<QString> MainWindow(const QProcessEnvironment& environment) const;
    bool RestartServer(int downMs);
    QString SinkVolume() const;
    bool Pactl(const QStringList& arguments) const;
    // The indices of the server's playback streams now.
    std::set<int> SinkInputs() const;
    // The place in the song (seconds) the player gives on the session bus.
    std::optional<double> BusPosition() const;
    // Waits until the song's place on the bus has moved past `seconds`.
    bool PlayingPast(double seconds, int timeoutMs = 15000) const;

    QTemporaryDir scratch_;
    VirtualDisplay display_;
    SoundServer sound_;
    SessionBus bus_;
    QString song_;
    std::unique_ptr<QTemporaryDir> programDir_;
    std::unique_ptr<QProcess> player_;
};

void SoundServerTest::initTestCase() {
    if (const std::optional<QString> missing = StartDesktop(display_, sound_, scratch_.path())) {
        g_environmentMissing = true;
        QSKIP(qPrintable(*missing));
    }
    song_ = scratch_.filePath(QStringLiteral("sweep.mp3"));
    const QString wav = scratch_.filePath(QStringLiteral("sweep.wav"));
    const auto system = QProcessEnvironment::systemEnvironment();
    QVERIFY(
        Run(QStringLiteral("sox"),
            {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(SAMPLE_RATE),
             QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"),
             wav, QStringLiteral("synth"), QString::number(SWEEP_SECONDS), QStringLiteral("sine"),
             QStringLiteral("%1-%2").arg(SWEEP_FROM_HZ).arg(SWEEP_TO_HZ), QStringLiteral("tremolo"),
             QStringLiteral("0.7"), QStringLiteral("40"), QStringLiteral("vol"),
             QStringLiteral("0.5")},
            system, 60000));
    QFile made(wav);
    QVERIFY(made.open(QIODevice::ReadOnly));
    const QByteArray bytes = made.readAll();
    const qsizetype data = bytes.indexOf("data") + 8;
    QVERIFY(data > 8);
    std::vector<float> left;
    const auto* frames = reinterpret_cast<const std::int16_t*>(bytes.constData() + data);
    for (qsizetype i = 0; i < (bytes.size() - data) / 4; ++i) {
        left.push_back(static_cast<float>(frames[2 * i]) / 32768.0f);
    }
    for (const auto& pitch : Pitches(left)) {
        QVERIFY(pitch && (g_songPitches.empty() || *pitch > g_songPitches.back()));
        g_songPitches.push_back(*pitch);
    }
    QVERIFY(
        Run(QStringLiteral("lame"),
            {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("192"), wav, song_},
            system, 120000));
}

void SoundServerTest::init() {
    if (g_environmentMissing) {
        QSKIP("no display or sound server");
    }
    if (!sound_.IsRunning()) {
        QVERIFY(sound_.Start(scratch_.filePath(QStringLiteral("pulse"))));
    }
    QVERIFY(bus_.Start());
    LayOut();
}

void SoundServerTest::cleanup() {
    if (player_) {
        KillProcess(*player_);
    }
    player_.reset();
    programDir_.reset();
    bus_.Stop();
}

QProcessEnvironment SoundServerTest::PlayerEnvironment() const {
    QProcessEnvironment environment = ClientEnvironment(display_, sound_);
    bus_.AddTo(environment);
    return environment;
}

bool SoundServerTest::Pactl(const QStringList& arguments) const {
    return Run(QStringLiteral("pactl"), arguments, PlayerEnvironment()).has_value();
}

std::set<int> SoundServerTest::SinkInputs() const {
    std::set<int> indices;
    const auto listed = Run(QStringLiteral("pactl"),
                            {QStringLiteral("list"), QStringLiteral("short"),
                             QStringLiteral("sink-inputs")},
                            PlayerEnvironment());
    for (const QString& line : listed.value_or(QString()).split(u'\n', Qt::SkipEmptyParts)) {
        indices.insert(line.section(u'\t', 0, 0).toInt());
    }
    return indices;
}

std::optional<double> SoundServerTest::BusPosition() const {
    const auto reply = Run(
        QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"),
         QStringLiteral("--dest=org.mpris.MediaPlayer2.tunvell"),
         QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.freedesktop.DBus.Properties.Get"),
         QStringLiteral("string:org.mpris.MediaPlayer2.Player"), QStringLiteral("string:Position")},
        PlayerEnvironment());
    if (!reply) {
        return std::nullopt;
    }
    // "variant int64 N", in microseconds.
    const QString value = reply->section(QStringLiteral("int64"), 1).trimmed();
    bool ok = false;
    const qlonglong microseconds = value.toLongLong(&ok);
    return ok ? std::optional<double>(static_cast<double>(microseconds) / 1e6) : std::nullopt;
}

bool SoundServerTest::PlayingPast(double seconds, int timeoutMs) const {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        if (BusPosition().value_or(0) > seconds) {
            return true;
        }
        QTest::qWait(100);
    }
    return false;
}

// The binary and a store with the sweep, auto-play on in loop mode.
void SoundServerTest::LayOut() {
    programDir_ =
        LayOutProgram(QStringLiteral(TUNVELL_BINARY), {song_}, "[mode]\npmd=1\n[autorun]\npar=1\n");
    QVERIFY(programDir_);
}

bool SoundServerTest::StartPlayer(QProcess& player, const QProcessEnvironment& environment) {
    player.setProcessEnvironment(environment);
    player.setWorkingDirectory(QDir::tempPath());
    player.start(programDir_->filePath(QStringLiteral("tunvell")), {});
    return player.waitForStarted(5000) && MainWindow(environment).has_value();
}

std::optional<QString> SoundServerTest::MainWindow(const QProcessEnvironment& environment) const {
    return Desktop(environment).WaitForWindow(QStringLiteral("Tunvell v3.6"));
}

bool SoundServerTest::RestartServer(int downMs) {
    sound_.Stop();
    QTest::qWait(downMs);
    return sound_.Start(scratch_.filePath(QStringLiteral("pulse")));
}

QString SoundServerTest::SinkVolume() const {
    return Run(QStringLiteral("pactl"),
               {QStringLiteral("get-sink-volume"), QStringLiteral("nullsink")}, PlayerEnvironment())
        .value_or(QString());
}

void SoundServerTest::soundReturnsAfterTheServerRestartsWhilePlaying() {
    Recorder before;
    QVERIFY(before.Start(PlayerEnvironment(), scratch_.filePath(QStringLiteral("before.raw"))));
    player_ = std::make_unique<QProcess>();
    QVERIFY(StartPlayer(*player_, PlayerEnvironment()));
    QTest::qWait(5000);
    const std::optional<double> lastPlace = LastPlace(before.Stop());
    QVERIFY2(lastPlace && *lastPlace > 1, "the song was not heard before the restart");

    // Two seconds without a server: the song must not run on in silence.
    QVERIFY(RestartServer(2000));
    Recorder after;
    QVERIFY(after.Start(PlayerEnvironment(), scratch_.filePath(QStringLiteral("after.raw"))));
    QTest::qWait(5000);
    const std::optional<Heard> heard = FirstSound(after.Stop());
    QVERIFY2(heard, "no sound after the server came back");
    const QString report = QStringLiteral("heard after %1 s at %2 s of the song; left at %3 s")
                               .arg(heard->at)
                               .arg(heard->place)
                               .arg(*lastPlace);
    qInfo("%s", qPrintable(report));
    QVERIFY2(heard->at < 3.0, qPrintable(report));
    QVERIFY2(std::abs(heard->place - *lastPlace) < 1.0, qPrintable(report));

    // The volume slider now drives the new server's sink, which starts at
    // full volume: Home takes it to the bottom.
    const auto window = MainWindow(PlayerEnvironment());
    QVERIFY(window);
    const Desktop desktop(PlayerEnvironment());
    QVERIFY(desktop.Click(*window, VOLUME_SLIDER.x(), VOLUME_SLIDER.y()));
    QVERIFY(desktop.Key(*window, QStringLiteral("Home")));
    QTRY_VERIFY2_WITH_TIMEOUT(SinkVolume().contains(QStringLiteral(" 0%")),
                              qPrintable(SinkVolume()), 3000);
    QCOMPARE(player_->state(), QProcess::Running);
}

void SoundServerTest::pausedSongResumesInPlaceAfterTheServerRestarts() {
    Recorder before;
    QVERIFY(before.Start(PlayerEnvironment(), scratch_.filePath(QStringLiteral("before.raw"))));
    player_ = std::make_unique<QProcess>();
    QVERIFY(StartPlayer(*player_, PlayerEnvironment()));
    QTest::qWait(4000);
    const auto window = MainWindow(PlayerEnvironment());
    QVERIFY(window);
    const Desktop desktop(PlayerEnvironment());
    QVERIFY(desktop.Click(*window, PLAY_BUTTON.x(), PLAY_BUTTON.y()));
    QTest::qWait(1000);
    const std::optional<double> pausedAt = LastPlace(before.Stop());
    QVERIFY2(pausedAt && *pausedAt > 1, "the song was not heard before the pause");

    QVERIFY(RestartServer(1000));
    Recorder whilePaused;
    QVERIFY(
        whilePaused.Start(PlayerEnvironment(), scratch_.filePath(QStringLiteral("paused.raw"))));
    QTest::qWait(2500);  // the device is found again meanwhile
    QVERIFY2(!FirstSound(whilePaused.Stop()), "sound while paused");

    Recorder resumed;
    QVERIFY(resumed.Start(PlayerEnvironment(), scratch_.filePath(QStringLiteral("resumed.raw"))));
    QVERIFY(desktop.Click(*window, PLAY_BUTTON.x(), PLAY_BUTTON.y()));
    QTest::qWait(2500);
    const std::optional<Heard> heard = FirstSound(resumed.Stop());
    QVERIFY2(heard, "no sound after resuming");
    const QString report = QStringLiteral("heard at %1 s of the song; paused at %2 s")
                               .arg(heard->place)
                               .arg(*pausedAt);
    qInfo("%s", qPrintable(report));
    QVERIFY2(std::abs(heard->place - *pausedAt) < 1.0, qPrintable(report));
}

// A desktop whose sound server starts after the player. The volume mixer
// there is a sound card's; here it is a second private server's, so that the
// player starts (it ends at once without any mixer) while the server it
// plays to is not there yet.
void SoundServerTest::soundComesOnceAServerStartsAfterThePlayer() {
    SoundServer mixerServer;
    QVERIFY(mixerServer.Start(scratch_.filePath(QStringLiteral("mixer"))));
    QFile alsaConfig(scratch_.filePath(QStringLiteral("asound.conf")));
    QVERIFY(alsaConfig.open(QIODevice::WriteOnly));
    alsaConfig.write(
        QStringLiteral("</usr/share/alsa/alsa.conf>\n"
                       "ctl.!default { type pulse server \"unix:%1/runtime/native\" }\n")
            .arg(mixerServer.Directory())
            .toUtf8());
    alsaConfig.close();

    QProcessEnvironment environment = PlayerEnvironment();
    environment.insert(QStringLiteral("ALSA_CONFIG_PATH"), alsaConfig.fileName());
    sound_.Stop();
    player_ = std::make_unique<QProcess>();
    QVERIFY(StartPlayer(*player_, environment));
    QTest::qWait(3000);
    QCOMPARE(player_->state(), QProcess::Running);

    QVERIFY(sound_.Start(scratch_.filePath(QStringLiteral("pulse"))));
    Recorder recorder;
    QVERIFY(recorder.Start(PlayerEnvironment(), scratch_.filePath(QStringLiteral("late.raw"))));
    QTest::qWait(8000);
    const std::optional<Heard> heard = FirstSound(recorder.Stop());
    QVERIFY2(heard, "the auto-played song was never heard");
    qInfo("heard %g s after the server started, at %g s of the song", heard->at, heard->place);
    // The retries wait at most five seconds apart.
    QVERIFY2(heard->at < 6.5, qPrintable(QString::number(heard->at)));
}

// An output that asks for audio in long blocks: PulseAudio's null sink with
// no other stream renders two seconds at a time until a stream asks for
// less, and a client asking for a long latency gets two-second blocks for
// good. The recorder asks for a long latency too, so as not to shorten the
// sink's blocks. Once the song is under way, for 20 s the player keeps one
// stream, its place on the bus moves with the wall clock, the spectrum never
// stands still and the sound has no gap.
void SoundServerTest::oneStreamAndAMovingPlaceOnLongBlocks_data() {
    QTest::addColumn<QString>("latencyMs");
    QTest::newRow("null sink as it is") << QString();
    QTest::newRow("two-second blocks") << QStringLiteral("2000");
}
void SoundServerTest::oneStreamAndAMovingPlaceOnLongBlocks() {
    QFETCH(QString, latencyMs);
    QProcessEnvironment environment = PlayerEnvironment();
    if (!latencyMs.isEmpty()) {
        environment.insert(QStringLiteral("PULSE_LATENCY_MSEC"), latencyMs);
    }
    player_ = std::make_unique<QProcess>();
    QVERIFY(StartPlayer(*player_, environment));
    // The first block that asks for more than the player has ready may end
    // in silence, once: by then the player keeps as much ready as such an
    // output asks for at once.
    QVERIFY2(PlayingPast(10, 30000), "the song never started");
    Recorder recorder;
    QVERIFY(recorder.Start(PlayerEnvironment(), scratch_.filePath(QStringLiteral("long.raw")),
                           {QStringLiteral("nullsink.monitor"), 2000}));
    const auto window = MainWindow(PlayerEnvironment());
    QVERIFY(window);
    const Desktop desktop(PlayerEnvironment());

    std::set<int> streams;
    QElapsedTimer clock;
    clock.start();
    const std::optional<double> start = BusPosition();
    QVERIFY(start);
    double worstDrift = 0;
    // The spectrum's bars are whole pixels: under the slow tremolo they may
    // stay alike for a moment, but never for long while the place moves.
    double longestStill = 0;
    double stillSince = 0;
    QImage lastPicture;
    while (clock.elapsed() < 20000) {
        const std::set<int> now = SinkInputs();
        QVERIFY2(now.size() == 1, qPrintable(QStringLiteral("%1 streams").arg(now.size())));
        streams.insert(now.begin(), now.end());
        const double elapsed = static_cast<double>(clock.elapsed()) / 1000;
        const std::optional<double> place = BusPosition();
        QVERIFY(place);
        worstDrift = std::max(worstDrift, std::abs(*place - *start - elapsed));
        const QImage picture = desktop.Picture(*window, CANVAS_INTERIOR);
        QVERIFY(!picture.isNull());
        if (picture != lastPicture) {
            stillSince = elapsed;
        }
        longestStill = std::max(longestStill, elapsed - stillSince);
        lastPicture = picture;
        QTest::qWait(150);
    }
    const std::vector<float> heard = recorder.Stop();
    const QString report =
        QStringLiteral("%1 streams; place off the wall clock by up to %2 s; spectrum still for "
                       "up to %3 s; longest gap %4 s")
            .arg(streams.size())
            .arg(worstDrift)
            .arg(longestStill)
            .arg(LongestGap(heard));
    qInfo("%s", qPrintable(report));
    QVERIFY2(streams.size() == 1, qPrintable(report));
    QVERIFY2(worstDrift < 0.5, qPrintable(report));
    QVERIFY2(longestStill < 1.0, qPrintable(report));
    QVERIFY2(FirstSound(heard), qPrintable(report));
    QVERIFY2(LongestGap(heard) < OUTPUT_BUFFER_SECONDS, qPrintable(report));
}

// Suspended for 5 s while playing, the output takes nothing; the player
// keeps its stream and its place, and the song goes on from there.
void SoundServerTest::songGoesOnAfterTheSinkIsSuspended() {
    Recorder before;
    QVERIFY(before.Start(PlayerEnvironment(), scratch_.filePath(QStringLiteral("before.raw"))));
    player_ = std::make_unique<QProcess>();
    QVERIFY(StartPlayer(*player_, PlayerEnvironment()));
    QVERIFY(PlayingPast(2));
    const std::set<int> stream = SinkInputs();
    QCOMPARE(stream.size(), size_t{1});
    const std::optional<double> lastPlace = LastPlace(before.Stop());
    QVERIFY2(lastPlace, "the song was not heard before the suspension");

    QVERIFY(Pactl({QStringLiteral("suspend-sink"), QStringLiteral("nullsink"), QStringLiteral("1")}));
    QTest::qWait(1000);  // what the stream held has been played out meanwhile
    const std::optional<double> standing = BusPosition();
    QTest::qWait(4000);
    QCOMPARE(BusPosition(), standing);
    Recorder after;
    QVERIFY(after.Start(PlayerEnvironment(), scratch_.filePath(QStringLiteral("after.raw"))));
    QVERIFY(Pactl({QStringLiteral("suspend-sink"), QStringLiteral("nullsink"), QStringLiteral("0")}));
    QTest::qWait(4000);
    const std::optional<Heard> heard = FirstSound(after.Stop());
    QVERIFY2(heard, "no sound after the sink was resumed");
    const QString report = QStringLiteral("heard after %1 s at %2 s of the song; left at %3 s, "
                                          "standing at %4 s")
                               .arg(heard->at)
                               .arg(heard->place)
                               .arg(*lastPlace)
                               .arg(standing.value_or(-1));
    qInfo("%s", qPrintable(report));
    QVERIFY2(heard->at < 1.0, qPrintable(report));
    QVERIFY2(std::abs(heard->place - *lastPlace) < 1.0, qPrintable(report));
    QCOMPARE(SinkInputs(), stream);
}

// Two programs keep both cores busy for 20 s: the player keeps its stream,
// and the sound has no gap longer than its own buffer.
void SoundServerTest::busyMachineKeepsTheStreamWhole() {
    player_ = std::make_unique<QProcess>();
    QVERIFY(StartPlayer(*player_, PlayerEnvironment()));
    QVERIFY(PlayingPast(1));
    const std::set<int> stream = SinkInputs();
    QCOMPARE(stream.size(), size_t{1});
    Recorder recorder;
    QVERIFY(recorder.Start(PlayerEnvironment(), scratch_.filePath(QStringLiteral("busy.raw"))));
    std::vector<std::unique_ptr<QProcess>> busy;
    for (int i = 0; i < 2; ++i) {
        auto& loop = *busy.emplace_back(std::make_unique<QProcess>());
        loop.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        QVERIFY(loop.waitForStarted(5000));
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        QTest::qWait(500);
        QCOMPARE(SinkInputs(), stream);
    }
    KillProcesses(busy);
    const std::vector<float> heard = recorder.Stop();
    const double gap = LongestGap(heard);
    qInfo("longest gap %g s", gap);
    QVERIFY2(FirstSound(heard), "no sound while the machine was busy");
    QVERIFY2(gap < OUTPUT_BUFFER_SECONDS, qPrintable(QString::number(gap)));
}

// A second output appears, and either becomes the default or the one in use
// is removed: the song goes on there from about where it was.
void SoundServerTest::soundFollowsItsOutput_data() {
    QTest::addColumn<bool>("removeTheFirst");
    QTest::newRow("default output switched") << false;
    QTest::newRow("output in use removed") << true;
}
void SoundServerTest::soundFollowsItsOutput() {
    QFETCH(bool, removeTheFirst);
    Recorder before;
    QVERIFY(before.Start(PlayerEnvironment(), scratch_.filePath(QStringLiteral("first.raw"))));
    player_ = std::make_unique<QProcess>();
    QVERIFY(StartPlayer(*player_, PlayerEnvironment()));
    QVERIFY(PlayingPast(2));
    const auto module = Run(QStringLiteral("pactl"),
                            {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                             QStringLiteral("sink_name=othersink"), QStringLiteral("rate=44100"),
                             QStringLiteral("channels=2")},
                            PlayerEnvironment());
    QVERIFY(module);
    Recorder after;
    QVERIFY(after.Start(PlayerEnvironment(), scratch_.filePath(QStringLiteral("second.raw")),
                        {QStringLiteral("othersink.monitor"), 20}));
    const std::optional<double> lastPlace = LastPlace(before.Stop());
    QVERIFY2(lastPlace, "the song was not heard on the first output");
    if (removeTheFirst) {
        const auto modules = Run(QStringLiteral("pactl"),
                                 {QStringLiteral("list"), QStringLiteral("short"),
                                  QStringLiteral("modules")},
                                 PlayerEnvironment());
        QVERIFY(modules);
        QString first;
        for (const QString& line : modules->split(u'\n', Qt::SkipEmptyParts)) {
            if (line.contains(QLatin1String("sink_name=nullsink"))) {
                first = line.section(u'\t', 0, 0);
            }
        }
        QVERIFY(!first.isEmpty());
        QVERIFY(Pactl({QStringLiteral("unload-module"), first}));
    } else {
        QVERIFY(Pactl({QStringLiteral("set-default-sink"), QStringLiteral("othersink")}));
    }
    QTest::qWait(4000);
    const std::optional<Heard> heard = FirstSound(after.Stop());
    QVERIFY2(heard, "no sound on the second output");
    const QString report = QStringLiteral("heard after %1 s at %2 s of the song; left at %3 s")
                               .arg(heard->at)
                               .arg(heard->place)
                               .arg(*lastPlace);
    qInfo("%s", qPrintable(report));
    QVERIFY2(heard->at < 2.0, qPrintable(report));
    QVERIFY2(std::abs(heard->place - *lastPlace) < 1.0, qPrintable(report));
    QCOMPARE(player_->state(), QProcess::Running);
    // The next case gets a server as the suite made it.
    sound_.Stop();
}

// A server that answers but never asks for audio: the sink stays suspended.
// The player shows no box, its place stands, and it plays on once audio is
// asked for again; suspended once more, it still quits when asked to.
void SoundServerTest::sinkSuspendedForGoodHoldsThePlace() {
    player_ = std::make_unique<QProcess>();
    QVERIFY(StartPlayer(*player_, PlayerEnvironment()));
    QVERIFY(PlayingPast(1));
    const auto window = MainWindow(PlayerEnvironment());
    QVERIFY(window);
    const Desktop desktop(PlayerEnvironment());
    QVERIFY(Pactl({QStringLiteral("suspend-sink"), QStringLiteral("nullsink"), QStringLiteral("1")}));
    QTest::qWait(1000);
    const std::optional<double> standing = BusPosition();
    QVERIFY(standing);
    for (int look = 0; look < 8; ++look) {
        QTest::qWait(1000);
        QCOMPARE(BusPosition(), standing);
        QVERIFY(!desktop.WindowExists(QStringLiteral("警告")));
        QVERIFY(!desktop.WindowExists(QStringLiteral("错误")));
    }
    QCOMPARE(player_->state(), QProcess::Running);

    Recorder recorder;
    QVERIFY(recorder.Start(PlayerEnvironment(), scratch_.filePath(QStringLiteral("back.raw"))));
    QVERIFY(Pactl({QStringLiteral("suspend-sink"), QStringLiteral("nullsink"), QStringLiteral("0")}));
    QVERIFY(PlayingPast(*standing + 1, 5000));
    QTest::qWait(1000);
    QVERIFY2(FirstSound(recorder.Stop()), "no sound once the sink was resumed");

    QVERIFY(Pactl({QStringLiteral("suspend-sink"), QStringLiteral("nullsink"), QStringLiteral("1")}));
    QTest::qWait(1000);
    QVERIFY(desktop.Key(*window, QStringLiteral("alt+F4")));
    const auto question = desktop.WaitForWindow(QStringLiteral("警告"));
    QVERIFY(question.has_value());
    QVERIFY(desktop.Key(*question, QStringLiteral("Return")));  // Yes, quit
    const bool ended = player_->waitForFinished(10000);
    QVERIFY(Pactl({QStringLiteral("suspend-sink"), QStringLiteral("nullsink"), QStringLiteral("0")}));
    QVERIFY2(ended, "the player did not end while its output was suspended");
    QCOMPARE(player_->exitCode(), 0);
}

// The server goes away and comes back every second for 30 s. The player
// neither crashes nor keeps threads or descriptors from the turmoil, and
// plays once the server stays.
void SoundServerTest::serverComingAndGoingLeaksNothing() {
    player_ = std::make_unique<QProcess>();
    QVERIFY(StartPlayer(*player_, PlayerEnvironment()));
    QVERIFY(PlayingPast(2));
    const qint64 pid = player_->processId();
    const auto count = [pid](const char* what) {
        return QDir(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(what)))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
            .size();
    };
    // Qt's thread pool keeps idle threads for half a minute and then ends
    // them itself: they are left out.
    const auto ownThreads = [pid] {
        qsizetype own = 0;
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
            own += comm.open(QIODevice::ReadOnly) && !comm.readAll().startsWith("Thread (pooled)")
                       ? 1
                       : 0;
        }
        return own;
    };
    // Counted once the player has been through one restart already, so that
    // both counts are of a player that has found a server again (its volume
    // mixer, for one, reconnects only when it is used).
    QVERIFY(RestartServer(1000));
    QVERIFY(PlayingPast(BusPosition().value_or(0) + 1));
    // The threads by name, for the report.
    const auto threadNames = [pid] {
        QStringList names;
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly)) {
                names << QString::fromUtf8(comm.readAll().trimmed());
            }
        }
        names.sort();
        return names.join(u',');
    };
    const qsizetype threads = ownThreads();
    const qsizetype files = count("fd");
    const QString namesBefore = threadNames();
    for (int turn = 0; turn < 15; ++turn) {
        QVERIFY(RestartServer(1000));
        QTest::qWait(1000);
        QCOMPARE(player_->state(), QProcess::Running);
    }
    Recorder recorder;
    QVERIFY(recorder.Start(PlayerEnvironment(), scratch_.filePath(QStringLiteral("stays.raw"))));
    QTest::qWait(6000);
    QVERIFY2(FirstSound(recorder.Stop()), "no sound once the server stayed");
    QVERIFY(PlayingPast(BusPosition().value_or(0) + 1));
    QCOMPARE(player_->state(), QProcess::Running);
    const QString report = QStringLiteral("threads %1 then %2 (%5, then %6), descriptors %3 then %4")
                               .arg(threads)
                               .arg(ownThreads())
                               .arg(files)
                               .arg(count("fd"))
                               .arg(namesBefore, threadNames());
    qInfo("%s", qPrintable(report));
    // Fewer may be open now than before (a pooled thread that had a file
    // open has ended); one more per restart would be a leak.
    QVERIFY2(ownThreads() == threads && count("fd") <= files, qPrintable(report));
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    SoundServerTest test;
    return RunSuite(test, argc, argv, g_environmentMissing);
}

#include "test_e2e_sound_server.moc"
