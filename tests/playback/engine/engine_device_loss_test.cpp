// The real engine playing into a named pipe through SDL's disk driver: the
// test is the sound system. The device plays as fast as the test reads, so
// the test decides when and how much audio the device asks for; closing the
// reading end makes SDL's next write fail, which SDL reports as the device
// gone, and opening it again lets the device open anew.
#include <QTest>

#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine_test_support.h"
#include "playback/engine.h"

using tunvell::ACTIVE_PAUSED;
using tunvell::ACTIVE_PLAYING;
using tunvell::AudioOutput;
using tunvell::StreamHandle;
using tunvell::testing::CD_BYTES_PER_SECOND;
using tunvell::testing::FixturePath;
using tunvell::testing::ScopedEnv;

namespace {

constexpr qint64 BYTES_PER_DEVICE_FRAME = 2 * sizeof(float);
constexpr qint64 DEVICE_BUFFER_FRAMES = 8192;
// What SDL may hold besides what the test has read: the pipe's buffer, the
// device buffer it is writing, and what the C library keeps back.
constexpr qint64 UNREAD_FRAMES = 2 * DEVICE_BUFFER_FRAMES + 512;

// The reading end of the pipe, read on a thread of its own as far as the
// test allows.
class PipeOutput {
public:
    explicit PipeOutput(QString path) : path_(std::move(path)) {
        ok_ = mkfifo(QFile::encodeName(path_).constData(), 0600) == 0;
        PlugIn();
        reader_ = std::thread([this] { Read(); });
    }
    ~PipeOutput() {
        stop_ = true;
        reader_.join();
        Unplug();
    }
    PipeOutput(const PipeOutput&) = delete;
    PipeOutput& operator=(const PipeOutput&) = delete;

    bool Ok() const { return ok_; }
    QString Path() const { return path_; }

    // The device may write this many more frames as fast as it can; then
    // its requests wait.
    void Allow(qint64 frames) {
        const std::lock_guard lock(mutex_);
        flowing_ = false;
        allowedBytes_ += frames * BYTES_PER_DEVICE_FRAME;
    }
    bool AllowanceUsed() const { return allowedBytes_ <= 0; }
    // The device plays in real time, as a sound card does.
    void Flow() {
        const std::lock_guard lock(mutex_);
        flowStart_ = std::chrono::steady_clock::now();
        flowStartBytes_ = readBytes_;
        flowing_ = true;
    }
    // The device's requests wait.
    void Halt() {
        const std::lock_guard lock(mutex_);
        flowing_ = false;
        allowedBytes_ = 0;
    }

    // The device goes away: SDL's next write fails.
    void Unplug() {
        const std::lock_guard lock(mutex_);
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    // A device can open again.
    void PlugIn() {
        const std::lock_guard lock(mutex_);
        if (fd_ < 0) {
            fd_ = open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK);
        }
    }

    qint64 TakenFrames() const {
        const std::lock_guard lock(mutex_);
        return static_cast<qint64>(left_.size());
    }
    // The left channel of the frames read from `from` on.
    std::vector<float> Left(qint64 from) const {
        const std::lock_guard lock(mutex_);
        return {left_.begin() + from, left_.end()};
    }

private:
    void Read() {
        std::vector<char> piece(65536);
        while (!stop_) {
            std::unique_lock lock(mutex_);
            if (flowing_) {
                // Two device buffers ahead of the clock.
                const std::chrono::duration<double> since =
                    std::chrono::steady_clock::now() - flowStart_;
                allowedBytes_ = static_cast<qint64>(since.count() * 44100) * BYTES_PER_DEVICE_FRAME +
                                2 * DEVICE_BUFFER_FRAMES * BYTES_PER_DEVICE_FRAME -
                                (readBytes_ - flowStartBytes_);
            }
            if (fd_ < 0 || allowedBytes_ <= 0) {
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            pollfd watched{fd_, POLLIN, 0};
            if (poll(&watched, 1, 10) <= 0 || (watched.revents & POLLIN) == 0) {
                // No writer, or nothing written yet.
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            const auto wanted =
                static_cast<size_t>(std::min<qint64>(allowedBytes_, qint64{65536}));
            const ssize_t got = read(fd_, piece.data(), wanted);
            if (got > 0) {
                allowedBytes_ -= got;
                readBytes_ += got;
                pending_.insert(pending_.end(), piece.begin(), piece.begin() + got);
                size_t whole = pending_.size() / BYTES_PER_DEVICE_FRAME * BYTES_PER_DEVICE_FRAME;
                for (size_t at = 0; at < whole; at += BYTES_PER_DEVICE_FRAME) {
                    float sample = 0;
                    std::memcpy(&sample, pending_.data() + at, sizeof(float));
                    left_.push_back(sample);
                }
                pending_.erase(pending_.begin(), pending_.begin() + static_cast<qint64>(whole));
            }
        }
    }

    QString path_;
    bool ok_ = false;
    std::atomic<qint64> allowedBytes_{0};
    std::atomic<bool> flowing_{false};
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    int fd_ = -1;
    qint64 readBytes_ = 0;
    std::chrono::steady_clock::time_point flowStart_;
    qint64 flowStartBytes_ = 0;
    std::vector<char> pending_;
    std::vector<float> left_;
    std::thread reader_;  // last: stops before the members it uses go
};

bool Sounding(const std::vector<float>& left) {
    double energy = 0;
    for (const float sample : left) {
        energy += static_cast<double>(sample) * sample;
    }
    return !left.empty() && std::sqrt(energy / static_cast<double>(left.size())) > 0.1;
}

// The first frame of a silent tenth of a second in `left`, or -1 when every
// tenth sounds.
qint64 FirstSilence(const std::vector<float>& left) {
    constexpr qint64 TENTH = 4410;
    const auto frames = static_cast<qint64>(left.size());
    for (qint64 at = 0; at + TENTH <= frames; at += TENTH) {
        if (!Sounding({left.begin() + at, left.begin() + at + TENTH})) {
            return at;
        }
    }
    return -1;
}

// An engine on the pipe. It goes before the pipe, which then takes all the
// device writes, so that its device closes at once.
struct Rig {
    explicit Rig(const QString& directory)
        : pipe(QDir(directory).filePath(QStringLiteral("device"))),
          driver("SDL_AUDIODRIVER", "disk"),
          file("SDL_DISKAUDIOFILE", QFile::encodeName(pipe.Path())),
          delay("SDL_DISKAUDIODELAY", "0"),
          audio(tunvell::MakeAudioEngine()) {}
    ~Rig() {
        pipe.PlugIn();
        pipe.Flow();
        audio.reset();
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    qint64 Position(StreamHandle handle) const { return audio->ChannelGetPosition(handle); }

    PipeOutput pipe;
    ScopedEnv driver;
    ScopedEnv file;
    ScopedEnv delay;
    std::unique_ptr<AudioOutput> audio;
};

}  // namespace

class EngineDeviceLossTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // A write into a pipe nobody reads fails instead of ending the test.
        signal(SIGPIPE, SIG_IGN);
    }

    // The device asks for a second of audio at once and then nothing for a
    // while: the heard place moves on meanwhile, never past what the device
    // took, and the whole block goes out as sound.
    void placeMovesBetweenLargeBlocks() {
        QTemporaryDir dir;
        Rig rig(dir.path());
        QVERIFY(rig.pipe.Ok());
        QVERIFY(rig.audio->Init());
        const StreamHandle handle =
            rig.audio->StreamCreateFile(FixturePath(QStringLiteral("tone_440.mp3")));
        QVERIFY(handle != 0);
        QTest::qWait(100);  // the first seconds decoded
        QVERIFY(rig.audio->ChannelPlay(handle, false));
        qint64 lastPosition = 0;
        for (int block = 0; block < 2; ++block) {
            rig.pipe.Allow(44100);
            QTRY_VERIFY(rig.pipe.AllowanceUsed());
            const qint64 afterBlock = rig.Position(handle);
            QTest::qWait(300);
            const qint64 later = rig.Position(handle);
            const QString report = QStringLiteral("block %1: %2 then %3 bytes, %4 frames read")
                                       .arg(block)
                                       .arg(afterBlock)
                                       .arg(later)
                                       .arg(rig.pipe.TakenFrames());
            QVERIFY2(afterBlock >= lastPosition && later > afterBlock, qPrintable(report));
            QVERIFY2(later / 4 <= rig.pipe.TakenFrames() + UNREAD_FRAMES, qPrintable(report));
            lastPosition = later;
        }
        // The silence the device played before the song began aside, no
        // stretch of either block is silent.
        const qint64 silence = FirstSilence(rig.pipe.Left(UNREAD_FRAMES));
        QVERIFY2(silence < 0,
                 qPrintable(QStringLiteral("silent from frame %1").arg(UNREAD_FRAMES + silence)));
    }

    // An output that asks for more at once than the player keeps ready, as
    // PulseAudio does for a client asking for a long latency: the first such
    // block may end in silence, but from then on whole blocks are ready and
    // go out as sound, with no silence where one block meets the next, and
    // the next song's first block is whole too.
    void longBlocksGoOutWhole() {
        QTemporaryDir dir;
        Rig rig(dir.path());
        QVERIFY(rig.pipe.Ok());
        QVERIFY(rig.audio->Init());
        constexpr qint64 BLOCK_FRAMES = 4 * 44100;
        // The output plays each block before it asks again.
        const auto playBlock = [&rig] {
            rig.pipe.Allow(BLOCK_FRAMES);
            const bool taken = QTest::qWaitFor([&rig] { return rig.pipe.AllowanceUsed(); }, 5000);
            QTest::qWait(1500);
            return taken;
        };
        // No silent tenth of a second in the frames read from `from` to `to`.
        const auto silenceBetween = [&rig](qint64 from, qint64 to) {
            std::vector<float> left = rig.pipe.Left(from);
            left.resize(static_cast<size_t>(std::max<qint64>(to - from, 0)));
            const qint64 silence = FirstSilence(left);
            return silence < 0 ? QString() : QStringLiteral("silent from frame %1").arg(from + silence);
        };
        const QString song = FixturePath(QStringLiteral("long_mono_22050.mp3"));

        const StreamHandle first = rig.audio->StreamCreateFile(song);
        QVERIFY(first != 0);
        QTest::qWait(100);  // the first seconds decoded
        QVERIFY(rig.audio->ChannelPlay(first, false));
        QVERIFY(playBlock());
        // What the device held from the end of the first block is read at
        // the start of the second.
        const qint64 secondBlock = rig.pipe.TakenFrames() + UNREAD_FRAMES;
        QVERIFY(playBlock());
        QVERIFY(playBlock());
        QVERIFY(rig.pipe.TakenFrames() - secondBlock > BLOCK_FRAMES / 2);
        QCOMPARE(silenceBetween(secondBlock, rig.pipe.TakenFrames()), QString());

        QVERIFY(rig.audio->StreamFree(first));
        const StreamHandle next = rig.audio->StreamCreateFile(song);
        QVERIFY(next != 0);
        QTest::qWait(100);
        // What the device held of the first song goes out before the next.
        const qint64 nextStart = rig.pipe.TakenFrames() + UNREAD_FRAMES;
        QVERIFY(rig.audio->ChannelPlay(next, false));
        QVERIFY(playBlock());
        QVERIFY(rig.pipe.TakenFrames() - UNREAD_FRAMES - nextStart > BLOCK_FRAMES / 2);
        QCOMPARE(silenceBetween(nextStart, rig.pipe.TakenFrames() - UNREAD_FRAMES), QString());
    }

    // Lost while a song plays, pauses, seeks or starts: the song keeps its
    // state and its place, and goes on from there on the next device.
    void songKeepsItsPlaceWhenTheDeviceIsLost_data() {
        QTest::addColumn<QString>("moment");
        QTest::newRow("playing") << "playing";
        QTest::newRow("paused") << "paused";
        QTest::newRow("seeking") << "seeking";
        QTest::newRow("starting") << "starting";
    }
    void songKeepsItsPlaceWhenTheDeviceIsLost() {
        QFETCH(QString, moment);
        QTemporaryDir dir;
        Rig rig(dir.path());
        QVERIFY(rig.pipe.Ok());
        rig.pipe.Flow();
        QVERIFY(rig.audio->Init());
        const StreamHandle handle =
            rig.audio->StreamCreateFile(FixturePath(QStringLiteral("tone_1000.mp3")));
        QVERIFY(handle != 0);
        if (moment != QLatin1String("starting")) {
            QVERIFY(rig.audio->ChannelPlay(handle, false));
            QTRY_VERIFY(rig.Position(handle) > CD_BYTES_PER_SECOND / 2);
        }
        // From here the device takes nothing more until it is gone.
        rig.pipe.Halt();
        const qint64 read = rig.pipe.TakenFrames();
        if (moment == QLatin1String("paused")) {
            QVERIFY(rig.audio->ChannelPause(handle));
        } else if (moment == QLatin1String("seeking")) {
            QVERIFY(rig.audio->ChannelSetPosition(handle, 2 * CD_BYTES_PER_SECOND));
        }
        const qint64 place = rig.Position(handle);
        rig.pipe.Unplug();
        // The keeper notices within a quarter of a second; the next device
        // cannot open before the pipe is back.
        QTest::qWait(600);
        if (moment == QLatin1String("starting")) {
            QVERIFY(rig.audio->ChannelPlay(handle, false));
        }
        const qint64 held = rig.Position(handle);
        const QString report = QStringLiteral("%1 bytes, then %2 with no device; %3 frames read")
                                   .arg(place)
                                   .arg(held)
                                   .arg(read);
        if (moment == QLatin1String("playing")) {
            // No step back, and nothing counted as heard that the lost
            // device was never given.
            QVERIFY2(held >= place && held / 4 <= read + UNREAD_FRAMES, qPrintable(report));
        } else if (moment == QLatin1String("seeking")) {
            // The halted reader leaves room in the pipe for one more block:
            // a request already under way when the song was moved may take
            // it from the new place, and that much is then heard.
            QVERIFY2(held >= place && held - place <= 4 * DEVICE_BUFFER_FRAMES, qPrintable(report));
        } else {
            QVERIFY2(held == place, qPrintable(report));
        }
        QTest::qWait(200);
        if (moment == QLatin1String("playing")) {
            // On a busy machine the loss may be noticed only now; until then the
            // place may still follow the clock, but never past what was taken.
            QVERIFY2(rig.Position(handle) / 4 <= read + UNREAD_FRAMES, qPrintable(report));
        } else {
            QCOMPARE(rig.Position(handle), held);
        }

        rig.pipe.PlugIn();
        rig.pipe.Flow();
        if (moment == QLatin1String("paused")) {
            const qint64 before = rig.pipe.TakenFrames();
            QTRY_VERIFY(rig.pipe.TakenFrames() > before + DEVICE_BUFFER_FRAMES);  // a new device
            QCOMPARE(rig.audio->ChannelIsActive(handle), ACTIVE_PAUSED);
            QCOMPARE(rig.Position(handle), held);
            QVERIFY(!Sounding(rig.pipe.Left(before)));
            QVERIFY(rig.audio->ChannelPlay(handle, false));
        }
        const qint64 before = rig.pipe.TakenFrames();
        QTRY_VERIFY(rig.Position(handle) > held);
        QCOMPARE(rig.audio->ChannelIsActive(handle), ACTIVE_PLAYING);
        QTRY_VERIFY(rig.pipe.TakenFrames() > before + 3 * DEVICE_BUFFER_FRAMES);
        QVERIFY(Sounding(rig.pipe.Left(before)));
    }

    // An output that stops asking for audio (a suspended sink) is not lost:
    // the song keeps its place, and plays on once audio is asked for again.
    // Freeing the engine meanwhile does not wait for the output.
    void silentOutputIsNotLost() {
        QTemporaryDir dir;
        Rig rig(dir.path());
        QVERIFY(rig.pipe.Ok());
        rig.pipe.Flow();
        QVERIFY(rig.audio->Init());
        const StreamHandle handle =
            rig.audio->StreamCreateFile(FixturePath(QStringLiteral("tone_440.mp3")));
        QVERIFY(rig.audio->ChannelPlay(handle, false));
        QTRY_VERIFY(rig.Position(handle) > CD_BYTES_PER_SECOND / 4);
        rig.pipe.Halt();
        const qint64 read = rig.pipe.TakenFrames();
        QTest::qWait(1500);
        const qint64 standing = rig.Position(handle);
        QVERIFY2(standing / 4 <= read + UNREAD_FRAMES,
                 qPrintable(QStringLiteral("%1 bytes, %2 frames read").arg(standing).arg(read)));
        QTest::qWait(1500);
        QCOMPARE(rig.Position(handle), standing);
        QCOMPARE(rig.audio->ChannelIsActive(handle), ACTIVE_PLAYING);

        // The same device plays on: what it held comes first, then the
        // rest, with no silence between.
        rig.pipe.Flow();
        QTRY_VERIFY(rig.Position(handle) > standing);
        QTRY_VERIFY(rig.pipe.TakenFrames() > read + 3 * DEVICE_BUFFER_FRAMES);
        QVERIFY(Sounding(rig.pipe.Left(read)));

        rig.pipe.Halt();
        QTest::qWait(500);
        rig.audio->Free();
        QCOMPARE(rig.audio->ChannelIsActive(handle), tunvell::ACTIVE_STOPPED);
    }
};

QTEST_GUILESS_MAIN(EngineDeviceLossTest)
#include "engine_device_loss_test.moc"
