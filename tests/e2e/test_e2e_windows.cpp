// The Windows build's portable folder under Wine, on a private display and
// sound server, checked from outside as on a user's machine. Skipped (77) when
// the folder has not been built (scripts/windows.sh) or Wine is missing.
#include <QtTest>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

#include "tests/e2e/e2e_session.h"

using namespace tunvell;
using namespace tunvell::e2e;

namespace {

bool g_environmentMissing = false;

const QString MAIN_TITLE = QStringLiteral("Tunvell v3.6");
// The volume slider's centre, in client coordinates of the main window.
const QPoint VOLUME_SLIDER(229, 54);

QString PortableFolder() {
    const QString chosen = qEnvironmentVariable("TUNVELL_WINDOWS_PORTABLE");
    return chosen.isEmpty() ? QStringLiteral(TUNVELL_SOURCE_DIR "/build-windows/portable/tunvell")
                            : chosen;
}

// The fixture as a Windows program names it: Wine's drive Z: is the root.
QString WindowsFixture(const QString& name) {
    return QStringLiteral("Z:") +
           QDir::toNativeSeparators(QStringLiteral(TUNVELL_SOURCE_DIR "/tests/fixtures/") + name);
}

double Loudness(const std::vector<float>& samples, double from, double to) {
    const auto begin = static_cast<std::size_t>(from * 44100);
    const auto end = std::min(samples.size(), static_cast<std::size_t>(to * 44100));
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
}

}  // namespace

class WindowsEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void windowAppearsAndTheSongIsHeard();
    void secondStartShowsItsMessageAndLeavesTheFirstRunning();
    void volumeSliderSetsThePlayersOwnVolume();
    void withoutAMixerItSaysSoAndEnds();

private:
    void LayOut(const QStringList& songs, const QByteArray& config);
    QProcess& StartPlayer();
    QProcess& StartPlayer(const QProcessEnvironment& environment);
    QProcessEnvironment Environment() const;
    std::optional<QString> MainWindow() const;
    bool ToneHeard(double hertz);

    QTemporaryDir scratch_;
    VirtualDisplay display_;
    SoundServer sound_;
    std::unique_ptr<QTemporaryDir> programDir_;
    std::vector<std::unique_ptr<QProcess>> players_;
};

QProcessEnvironment WindowsEndToEndTest::Environment() const {
    QProcessEnvironment environment = ClientEnvironment(display_, sound_);
    environment.insert(QStringLiteral("WINEPREFIX"), scratch_.filePath(QStringLiteral("wine")));
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree=;mshtml="));
    environment.remove(QStringLiteral("WINEPATH"));
    return environment;
}

void WindowsEndToEndTest::initTestCase() {
    if (!QFile::exists(PortableFolder() + QStringLiteral("/tunvell.exe")) ||
        QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty()) {
        g_environmentMissing = true;
        QSKIP("no Windows build or no Wine here");
    }
    if (!display_.Start(MakeRuntimeDirectory(scratch_.path(), QStringLiteral("xdg"))) ||
        !sound_.Start(scratch_.filePath(QStringLiteral("pulse")))) {
        g_environmentMissing = true;
        QSKIP("Xvfb or PulseAudio cannot start here");
    }
    // A Wine prefix of the test's own, made once for all cases.
    QVERIFY(Run(QStringLiteral("wineboot"), {QStringLiteral("--init")}, Environment(), 180000));
    QVERIFY(Run(QStringLiteral("wineserver"), {QStringLiteral("--wait")}, Environment(), 180000));
}

void WindowsEndToEndTest::init() {
    if (g_environmentMissing) {
        QSKIP("no Windows build, Wine, display or sound server");
    }
}

void WindowsEndToEndTest::cleanup() {
    KillProcesses(players_);
    // The named event lives in Wine's server: no process of a case may
    // outlive it.
    Run(QStringLiteral("wineserver"), {QStringLiteral("--kill")}, Environment());
    programDir_.reset();
}

void WindowsEndToEndTest::cleanupTestCase() {
    if (!g_environmentMissing) {
        Run(QStringLiteral("wineserver"), {QStringLiteral("--kill")}, Environment());
    }
}

void WindowsEndToEndTest::LayOut(const QStringList& songs, const QByteArray& config) {
    programDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(
        Run(QStringLiteral("cp"),
            {QStringLiteral("-a"), PortableFolder() + QStringLiteral("/."), programDir_->path()},
            Environment()));
    QVERIFY(WriteSongsAndSettings(programDir_->path(), songs, config));
}

QProcess& WindowsEndToEndTest::StartPlayer() {
    return StartPlayer(Environment());
}

QProcess& WindowsEndToEndTest::StartPlayer(const QProcessEnvironment& environment) {
    auto& player = *players_.emplace_back(std::make_unique<QProcess>());
    player.setProcessEnvironment(environment);
    player.setWorkingDirectory(QDir::tempPath());
    player.setStandardOutputFile(QProcess::nullDevice());
    player.setStandardErrorFile(
        scratch_.filePath(QStringLiteral("wine-%1.log").arg(players_.size())));
    player.start(QStringLiteral("wine"), {programDir_->filePath(QStringLiteral("tunvell.exe"))});
    return player;
}

std::optional<QString> WindowsEndToEndTest::MainWindow() const {
    return Desktop(Environment()).WaitForWindow(MAIN_TITLE, 60000);
}

// The first sound of a fresh Wine prefix can take seconds to come: listens in
// two-second stretches, for up to twenty seconds, for `hertz` to lead.
bool WindowsEndToEndTest::ToneHeard(double hertz) {
    for (int stretch = 0; stretch < 10; ++stretch) {
        Recorder recorder;
        if (!recorder.Start(Environment(), scratch_.filePath(QStringLiteral("heard.raw")))) {
            return false;
        }
        QTest::qWait(2000);
        const std::vector<float> heard = recorder.Stop();
        if (DominantTone(heard, 0.25, static_cast<double>(heard.size()) / 44100,
                         {440, 1000, 2500}) == hertz) {
            return true;
        }
    }
    return false;
}

void WindowsEndToEndTest::windowAppearsAndTheSongIsHeard() {
    LayOut({WindowsFixture(QStringLiteral("tone_440.mp3"))}, "[mode]\npmd=1\n[autorun]\npar=1\n");
    QProcess& player = StartPlayer();
    QVERIFY(player.waitForStarted(5000));
    QVERIFY(MainWindow().has_value());
    QVERIFY(ToneHeard(440));
}

void WindowsEndToEndTest::secondStartShowsItsMessageAndLeavesTheFirstRunning() {
    LayOut({}, {});
    QProcess& first = StartPlayer();
    QVERIFY(first.waitForStarted(5000));
    QVERIFY(MainWindow().has_value());
    QProcess& second = StartPlayer();
    const Desktop desktop(Environment());
    const auto box = desktop.WaitForWindow(QStringLiteral("信息："), 60000);
    QVERIFY(box.has_value());
    QVERIFY(desktop.Key(*box, QStringLiteral("Return")));
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(MainWindow().has_value());
}

// Under Wine the mixer is this process's own volume: the song gets quieter,
// the machine's sink stays where it was.
void WindowsEndToEndTest::volumeSliderSetsThePlayersOwnVolume() {
    LayOut({WindowsFixture(QStringLiteral("tone_440.mp3"))}, "[mode]\npmd=1\n[autorun]\npar=1\n");
    const auto sinkVolume = [this] {
        return Run(QStringLiteral("pactl"),
                   {QStringLiteral("get-sink-volume"), QStringLiteral("nullsink")}, Environment())
            .value_or(QString());
    };
    const QString sinkBefore = sinkVolume();
    StartPlayer();
    const auto main = MainWindow();
    QVERIFY(main.has_value());
    QVERIFY(ToneHeard(440));
    Recorder recorder;
    QVERIFY(recorder.Start(Environment(), scratch_.filePath(QStringLiteral("volume.raw"))));
    QTest::qWait(2500);
    const Desktop desktop(Environment());
    QVERIFY(desktop.Click(*main, VOLUME_SLIDER.x(), VOLUME_SLIDER.y()));
    QVERIFY(desktop.Key(*main, QStringLiteral("Home")));  // the slider's minimum: 1
    QElapsedTimer sinceKey;
    sinceKey.start();
    QTest::qWait(3000);
    const std::vector<float> heard = recorder.Stop();
    const double seconds = static_cast<double>(heard.size()) / 44100;
    const double keyAt = seconds - static_cast<double>(sinceKey.elapsed()) / 1000;
    const double before = Loudness(heard, keyAt - 2, keyAt - 0.5);
    const double after = Loudness(heard, seconds - 1.5, seconds);
    QVERIFY2(before > 0.01, qPrintable(QString::number(before)));
    QVERIFY2(after < before / 100, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    QCOMPARE(sinkVolume(), sinkBefore);
}

// A machine without a sound device: Wine's audio drivers are switched off,
// so the multimedia mixer has no device 0 to open.
void WindowsEndToEndTest::withoutAMixerItSaysSoAndEnds() {
    LayOut({}, {});
    QProcessEnvironment environment = Environment();
    environment.insert(
        QStringLiteral("WINEDLLOVERRIDES"),
        QStringLiteral("mscoree=;mshtml=;winepulse.drv=;winealsa.drv=;wineoss.drv="));
    QProcess& player = StartPlayer(environment);
    QVERIFY(player.waitForStarted(5000));
    const Desktop desktop(environment);
    const auto box = desktop.WaitForWindow(QStringLiteral("音量控制"), 60000);
    QVERIFY(box.has_value());
    QVERIFY(desktop.Key(*box, QStringLiteral("Return")));
    QVERIFY(player.waitForFinished(20000));
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    WindowsEndToEndTest test;
    return RunSuite(test, argc, argv, g_environmentMissing);
}

#include "test_e2e_windows.moc"
