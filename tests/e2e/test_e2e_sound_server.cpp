// The real player while its sound server goes away and comes back, or comes
// up only after the player: heard from outside on the suite's own PulseAudio.
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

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
// A stretch counts as sound above this level (the sweep is at half scale).
constexpr double SOUND_RMS = 0.05;

// Client coordinates of controls in the main window.
const QPoint PLAY_BUTTON(97, 111);
const QPoint VOLUME_SLIDER(229, 54);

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

private:
    void LayOut();
    bool StartPlayer(QProcess& player, const QProcessEnvironment& environment);
    QProcessEnvironment PlayerEnvironment() const { return ClientEnvironment(display_, sound_); }
    std::optional<QString> MainWindow(const QProcessEnvironment& environment) const;
    bool RestartServer(int downMs);
    QString SinkVolume() const;

    QTemporaryDir scratch_;
    VirtualDisplay display_;
    SoundServer sound_;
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
             QStringLiteral("%1-%2").arg(SWEEP_FROM_HZ).arg(SWEEP_TO_HZ), QStringLiteral("vol"),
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
    LayOut();
}

void SoundServerTest::cleanup() {
    if (player_) {
        KillProcess(*player_);
    }
    player_.reset();
    programDir_.reset();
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

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    SoundServerTest test;
    return RunSuite(test, argc, argv, g_environmentMissing);
}

#include "test_e2e_sound_server.moc"
