#include <QtTest>

#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

#include "tests/e2e/e2e_session.h"
#include "volume/alsa_mixer.h"

using namespace tunvell;
using tunvell::e2e::SoundServer;

namespace {

// Puts the mixer back where it was, however the test ends.
class VolumeRestorer {
public:
    explicit VolumeRestorer(AlsaMixer& mixer) : mixer_(mixer), original_(mixer.GetMasterVolume()) {}
    ~VolumeRestorer() { mixer_.SetMasterVolume(original_); }
    VolumeRestorer(const VolumeRestorer&) = delete;
    VolumeRestorer& operator=(const VolumeRestorer&) = delete;
    std::int32_t Original() const { return original_; }

private:
    AlsaMixer& mixer_;
    std::int32_t original_;
};

// The mixer's own steps may be coarser than ours: allow one of its steps.
bool Near(std::int32_t actual, std::int32_t wanted) {
    return std::abs(actual - wanted) <= 32767 / 100;
}

}  // namespace

// Runs against the mixer of a private PulseAudio server that the test starts,
// never the machine's own: ALSA's "default" mixer reaches whichever server
// the environment names.
class AlsaMixerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void setThenGetRoundTripsOnTheFullScale();
    void reopensAfterTheServerRestarts();

private:
    QTemporaryDir scratch_;
    std::unique_ptr<SoundServer> server_;
};

void AlsaMixerTest::initTestCase() {
    server_ = std::make_unique<SoundServer>();
    if (!server_->Start(scratch_.filePath(QStringLiteral("pulse")))) {
        QSKIP("PulseAudio cannot start here");
    }
    // Before ALSA reads its configuration, which happens at the first open.
    QProcessEnvironment environment;
    server_->AddTo(environment);
    for (const QString& name : environment.keys()) {
        qputenv(name.toLocal8Bit().constData(), environment.value(name).toLocal8Bit());
    }
}

void AlsaMixerTest::setThenGetRoundTripsOnTheFullScale() {
    AlsaMixer mixer;
    QVERIFY(mixer.Open());
    const VolumeRestorer restore(mixer);
    QVERIFY(restore.Original() >= 0 && restore.Original() <= 32767);
    for (const std::int32_t value : {0, 16384, 32767}) {
        QVERIFY(mixer.SetMasterVolume(value));
        QVERIFY2(Near(mixer.GetMasterVolume(), value),
                 qPrintable(QString::number(mixer.GetMasterVolume())));
    }
}

// The server goes away and a new one takes its place, as when PulseAudio or
// PipeWire restarts: the same mixer object reads and sets the new one.
void AlsaMixerTest::reopensAfterTheServerRestarts() {
    AlsaMixer mixer;
    QVERIFY(mixer.Open());
    const VolumeRestorer restore(mixer);
    QVERIFY(mixer.SetMasterVolume(8192));
    QVERIFY(Near(mixer.GetMasterVolume(), 8192));

    server_->Stop();
    QVERIFY(server_->Start(scratch_.filePath(QStringLiteral("pulse"))));
    // A new server's sink starts at full volume, not at what was set above.
    QVERIFY2(Near(mixer.GetMasterVolume(), 32767),
             qPrintable(QString::number(mixer.GetMasterVolume())));

    server_->Stop();
    QVERIFY(server_->Start(scratch_.filePath(QStringLiteral("pulse"))));
    // A set is the first call after this restart.
    QVERIFY(mixer.SetMasterVolume(16384));
    AlsaMixer other;
    QVERIFY(other.Open());
    QVERIFY2(Near(other.GetMasterVolume(), 16384),
             qPrintable(QString::number(other.GetMasterVolume())));
}

QTEST_GUILESS_MAIN(AlsaMixerTest)
#include "test_alsa_mixer.moc"
