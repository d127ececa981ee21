/*
 * Drives one shared playback engine through fixture MP3 tones and checks play, pause, stop and
 * restart, byte positions, seeking, the end of a file, the FFT magnitudes, several streams mixed
 * at once, and files deleted or cut short while they play. Every stream is opened through Open or
 * Create, which go to engine_.Create. QtTest calls init before each test function and cleanup
 * after it, and Release runs once after the last one. Playback moves on asynchronously, so the
 * tests wait with QTRY_ macros or qWait and do not expect a value to change at once. Positions are
 * byte offsets and move in whole frames: 4 bytes for 44.1 kHz stereo, 2 for 22.05 kHz mono.
 */
#include <QTest>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "engine_test_support.h"
#include "playback/engine.h"

using tunvell::ACTIVE_PAUSED;
using tunvell::ACTIVE_PLAYING;
using tunvell::ACTIVE_STOPPED;
using tunvell::AudioOutput;
using tunvell::StreamHandle;
using tunvell::testing::AddFilesThatAreNoSong;
using tunvell::testing::CD_BYTES_PER_SECOND;
using tunvell::testing::FixturePath;
using tunvell::testing::SharedEngine;
using tunvell::testing::TONE_LENGTH_BYTES;

namespace {

using Magnitudes = std::array<float, tunvell::FFT_MAGNITUDE_COUNT>;

// std::max_element returns the first of several equal maxima, so a tie goes to the lower bin, and
// an all-zero array gives bin 0.
int PeakBin(const Magnitudes& magnitudes) {
    return static_cast<int>(std::max_element(magnitudes.begin(), magnitudes.end()) -
                            magnitudes.begin());
}

// The bin of a 1024-point FFT at the rate nearest to the frequency.
int ToneBin(double hertz, double rate = 44100) {
    // Rounded, not truncated. For example 440 Hz at 44100 gives 440 * 1024 / 44100 = 10.22, so bin
    // 10. 2500 Hz at 48000 gives 53.3, so 53. 440 Hz at 22050 gives 20.4, so 20.
    return qRound(hertz * 1024 / rate);
}

}  // namespace

// Test functions run in the order they are declared. Each one works on streams it opens itself, on
// top of the engine_ shared by all of them.
class EnginePlaybackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A false Init fails the test function before its body runs.
    void init() { QVERIFY(engine_.Init()); }
    // QtTest calls cleanup after every test function, failed ones included, so FreeOpened also
    // runs after a failure.
    void cleanup() { engine_.FreeOpened(); }
    void cleanupTestCase() { engine_.Release(); }

    void playPauseResumeStop() {
        const StreamHandle handle = Open("tone_440.mp3");
        QVERIFY(engine_->ChannelPlay(handle, false));
        QCOMPARE(engine_->ChannelIsActive(handle), ACTIVE_PLAYING);
        // Only a rise is required, so the first reading may still be 0 just after ChannelPlay.
        QTRY_VERIFY(engine_->ChannelGetPosition(handle) > 0);

        QVERIFY(engine_->ChannelPause(handle));
        QCOMPARE(engine_->ChannelIsActive(handle), ACTIVE_PAUSED);
        const qint64 paused = engine_->ChannelGetPosition(handle);
        QTest::qWait(200);
        // Exact equality after 200 ms: a paused stream must not move by even one frame.
        QCOMPARE(engine_->ChannelGetPosition(handle), paused);

        // Resuming goes on where the pause left off, not from the start.
        QVERIFY(engine_->ChannelPlay(handle, false));
        QCOMPARE(engine_->ChannelIsActive(handle), ACTIVE_PLAYING);
        // Right after the resume the reported position has not moved yet. Only later does it rise
        // past the paused place.
        QCOMPARE(engine_->ChannelGetPosition(handle), paused);
        QTRY_VERIFY(engine_->ChannelGetPosition(handle) > paused);

        QVERIFY(engine_->ChannelStop(handle));
        const int stopped = engine_->ChannelIsActive(handle);
        // Stopped only has to be neither playing nor paused, so ACTIVE_STOPPED and any other value
        // both pass.
        QVERIFY(stopped != ACTIVE_PLAYING && stopped != ACTIVE_PAUSED);
        const qint64 stoppedAt = engine_->ChannelGetPosition(handle);
        QTest::qWait(200);
        QCOMPARE(engine_->ChannelGetPosition(handle), stoppedAt);

        // Restart goes back to the beginning.
        QVERIFY(engine_->ChannelPlay(handle, true));
        // ChannelPlay with true restarts, so the position falls below where the stop left it.
        QVERIFY(engine_->ChannelGetPosition(handle) < stoppedAt);
        QCOMPARE(engine_->ChannelIsActive(handle), ACTIVE_PLAYING);
    }

    void positionIsMonotonicInWholeFrames_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("bytesPerFrame");
        QTest::newRow("44.1 kHz stereo") << "tone_440.mp3" << 4;
        QTest::newRow("22.05 kHz mono") << "mono_22050.mp3" << 2;
    }
    // Samples about every 7 ms for one second. Each reading must be no lower than the last and a
    // multiple of bytesPerFrame, and at least three readings must rise.
    void positionIsMonotonicInWholeFrames() {
        QFETCH(QString, file);
        QFETCH(int, bytesPerFrame);
        const StreamHandle handle = Open(file);
        QVERIFY(engine_->ChannelPlay(handle, false));
        qint64 previous = 0;
        int rises = 0;
        QElapsedTimer watch;
        watch.start();
        while (watch.elapsed() < 1000) {
            QTest::qWait(7);
            const qint64 position = engine_->ChannelGetPosition(handle);
            QVERIFY2(position >= previous,
                     qPrintable(QStringLiteral("%1 after %2").arg(position).arg(previous)));
            QCOMPARE(position % bytesPerFrame, 0);
            rises += position > previous ? 1 : 0;
            previous = position;
        }
        QVERIFY(rises >= 3);  // it moves in many small steps, not one jump
    }

    void seekThenPosition() {
        const StreamHandle handle = Open("tone_1000.mp3");
        // Paused or not yet playing: the position is the target, in whole frames.
        QVERIFY(engine_->ChannelSetPosition(handle, 2 * CD_BYTES_PER_SECOND + 3));
        QCOMPARE(engine_->ChannelGetPosition(handle), 2 * CD_BYTES_PER_SECOND);
        QVERIFY(engine_->ChannelPlay(handle, false));
        QTRY_VERIFY(engine_->ChannelGetPosition(handle) > 2 * CD_BYTES_PER_SECOND);

        // While playing it starts again from the target, backwards too.
        QVERIFY(engine_->ChannelSetPosition(handle, CD_BYTES_PER_SECOND / 2));
        const qint64 afterSeek = engine_->ChannelGetPosition(handle);
        // Playback may already have moved on after the seek, so the check allows anything from the
        // half-second target up to just under one second.
        QVERIFY(afterSeek >= CD_BYTES_PER_SECOND / 2);
        QVERIFY(afterSeek < CD_BYTES_PER_SECOND);
        QCOMPARE(engine_->ChannelIsActive(handle), ACTIVE_PLAYING);

        // A negative target is refused and returns false, and the stream keeps going from where it
        // was.
        QVERIFY(!engine_->ChannelSetPosition(handle, -4));
        QVERIFY(engine_->ChannelGetPosition(handle) >= afterSeek);
    }

    void pausedSeekResumesFromTheNewPlace() {
        const StreamHandle handle = Open("tone_1000.mp3");
        QVERIFY(engine_->ChannelPlay(handle, false));
        QTRY_VERIFY(engine_->ChannelGetPosition(handle) > 0);
        QVERIFY(engine_->ChannelPause(handle));
        QVERIFY(engine_->ChannelSetPosition(handle, 2 * CD_BYTES_PER_SECOND));
        QCOMPARE(engine_->ChannelIsActive(handle), ACTIVE_PAUSED);
        QVERIFY(engine_->ChannelPlay(handle, false));
        QTRY_VERIFY(engine_->ChannelGetPosition(handle) > 2 * CD_BYTES_PER_SECOND);
    }

    void endOfFileReportsNotPlaying() {
        const StreamHandle handle = Open("tone_2500.mp3");
        // Starts a quarter second before TONE_LENGTH_BYTES, so the end comes quickly.
        QVERIFY(engine_->ChannelSetPosition(handle, TONE_LENGTH_BYTES - CD_BYTES_PER_SECOND / 4));
        QVERIFY(engine_->ChannelPlay(handle, false));
        QTRY_COMPARE_WITH_TIMEOUT(engine_->ChannelIsActive(handle), ACTIVE_STOPPED, 5000);
        // At the end the position is exactly the length, not short of it and not past it.
        QCOMPARE(engine_->ChannelGetPosition(handle), TONE_LENGTH_BYTES);
        QTest::qWait(100);
        // A stopped stream stays stopped and keeps its position, with no restart or wrap.
        QCOMPARE(engine_->ChannelIsActive(handle), ACTIVE_STOPPED);
        QCOMPARE(engine_->ChannelGetPosition(handle), TONE_LENGTH_BYTES);
    }

    // The FFT is of the song's own samples at the song's own rate: bin k of a
    // 22.05 kHz song stands for k * 22050 / 1024 Hz.
    void fftPeakInTheToneBin_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("hertz");
        QTest::addColumn<double>("rate");
        QTest::newRow("440 Hz") << "tone_440.mp3" << 440.0 << 44100.0;
        QTest::newRow("1000 Hz") << "tone_1000.mp3" << 1000.0 << 44100.0;
        QTest::newRow("2500 Hz") << "tone_2500.mp3" << 2500.0 << 44100.0;
        QTest::newRow("2500 Hz at 48 kHz") << "stereo_48000.mp3" << 2500.0 << 48000.0;
        QTest::newRow("440 Hz mono at 22.05 kHz") << "mono_22050.mp3" << 440.0 << 22050.0;
    }
    // ChannelGetData returns -1 until something has been heard. Waiting until a quarter of the
    // length has played puts the steady tone in the analysed window.
    void fftPeakInTheToneBin() {
        QFETCH(QString, file);
        QFETCH(double, hertz);
        QFETCH(double, rate);
        const StreamHandle handle = Open(file);
        Magnitudes magnitudes{};
        QCOMPARE(engine_->ChannelGetData(handle, magnitudes), -1);  // nothing heard yet
        QVERIFY(engine_->ChannelPlay(handle, false));
        QTRY_VERIFY(engine_->ChannelGetPosition(handle) > engine_->ChannelGetLength(handle) / 4);
        QVERIFY(engine_->ChannelGetData(handle, magnitudes) != -1);
        QCOMPARE(PeakBin(magnitudes), ToneBin(hertz, rate));
        // The fixtures are sines at half scale: about a quarter in the bin.
        const float peak = magnitudes[static_cast<size_t>(ToneBin(hertz, rate))];
        QVERIFY2(peak > 0.15f && peak < 0.3f, qPrintable(QString::number(peak)));
    }

    // Streams are mixed, each analysed on its own; freeing one leaves the other.
    void severalStreamsAtOnce() {
        // Two tones far apart in frequency, 440 Hz and 2500 Hz (bins 10 and 58), so a mix-up
        // between the two analyses would move the peak.
        const StreamHandle low = Open("tone_440.mp3");
        const StreamHandle high = Open("tone_2500.mp3");
        QVERIFY(engine_->ChannelPlay(low, false));
        QVERIFY(engine_->ChannelPlay(high, false));
        QTRY_VERIFY(engine_->ChannelGetPosition(low) > CD_BYTES_PER_SECOND / 4);
        QTRY_VERIFY(engine_->ChannelGetPosition(high) > CD_BYTES_PER_SECOND / 4);
        Magnitudes magnitudes{};
        QVERIFY(engine_->ChannelGetData(low, magnitudes) != -1);
        QCOMPARE(PeakBin(magnitudes), ToneBin(440));
        QVERIFY(engine_->ChannelGetData(high, magnitudes) != -1);
        QCOMPARE(PeakBin(magnitudes), ToneBin(2500));

        // After one stream is freed, the other must still advance and stay ACTIVE_PLAYING.
        QVERIFY(engine_->StreamFree(low));
        const qint64 before = engine_->ChannelGetPosition(high);
        QTRY_VERIFY(engine_->ChannelGetPosition(high) > before);
        QCOMPARE(engine_->ChannelIsActive(high), ACTIVE_PLAYING);
    }

    // The open file outlives its name: the song plays on to its end.
    void fileDeletedWhilePlaying() {
        // QTemporaryDir deletes itself and its contents when the test returns.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("song.mp3"));
        QVERIFY(QFile::copy(FixturePath(QStringLiteral("tone_440.mp3")), path));
        const StreamHandle handle = Create(path);
        // Handle 0 means the file did not open.
        QVERIFY(handle != 0);
        QVERIFY(engine_->ChannelPlay(handle, false));
        QTRY_VERIFY(engine_->ChannelGetPosition(handle) > 0);
        QVERIFY(QFile::remove(path));
        // Seeks close to the end after the file is gone, so the rest must be read from the file
        // that is already open.
        QVERIFY(engine_->ChannelSetPosition(handle, TONE_LENGTH_BYTES - CD_BYTES_PER_SECOND / 4));
        QTRY_COMPARE_WITH_TIMEOUT(engine_->ChannelIsActive(handle), ACTIVE_STOPPED, 5000);
        QCOMPARE(engine_->ChannelGetPosition(handle), TONE_LENGTH_BYTES);
    }

    // A file cut short under the player ends the stream where its data ends.
    // The song is long enough that the cut lies beyond what was read ahead.
    void fileTruncatedWhilePlaying() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("song.mp3"));
        QVERIFY(WriteLongSong(path, 6));  // 6 x 116 MPEG frames, 18.2 s, 291 KB
        const StreamHandle handle = Create(path);
        QVERIFY(handle != 0);
        // 6 * 116 = 696 MPEG frames of 1152 samples each, at 4 bytes per stereo sample: 3207168
        // bytes.
        QCOMPARE(engine_->ChannelGetLength(handle), qint64{6 * 116 * 1152 * 4});
        QVERIFY(engine_->ChannelPlay(handle, false));
        QTRY_VERIFY(engine_->ChannelGetPosition(handle) > 0);

        // Cuts the file on disk while the stream is open.
        QVERIFY(QFile::resize(path, 100000));  // about 6.2 s of audio left
        // Seeks to 5 seconds, which is before the cut, so the stream can play on to where the data
        // stops.
        QVERIFY(engine_->ChannelSetPosition(handle, 5 * CD_BYTES_PER_SECOND));
        QTRY_COMPARE_WITH_TIMEOUT(engine_->ChannelIsActive(handle), ACTIVE_STOPPED, 6000);
        const qint64 end = engine_->ChannelGetPosition(handle);
        // The stream must end between 5 and 7 seconds, around where the remaining 100000 bytes run
        // out.
        QVERIFY2(end > 5 * CD_BYTES_PER_SECOND && end < 7 * CD_BYTES_PER_SECOND,
                 qPrintable(QString::number(end)));

        // Seeking into the part that is gone ends again instead of hanging.
        engine_->ChannelSetPosition(handle, 12 * CD_BYTES_PER_SECOND);
        QVERIFY(engine_->ChannelPlay(handle, false));
        QTRY_COMPARE_WITH_TIMEOUT(engine_->ChannelIsActive(handle), ACTIVE_STOPPED, 6000);
        QVERIFY(engine_->StreamFree(handle));
    }

private:
    // On failure this only warns and returns 0, so the caller's next check on the handle is what
    // fails.
    StreamHandle Open(const QString& file) {
        const StreamHandle handle = Create(FixturePath(file));
        if (handle == 0) {
            qWarning("cannot open fixture %s", qPrintable(file));
        }
        return handle;
    }
    // A string literal matches this overload exactly, so it is picked over the QString one.
    StreamHandle Open(const char* file) { return Open(QString::fromUtf8(file)); }

    // The MPEG frames of tone_440 (without its header frame and ID3v1 tag)
    // repeated: a valid CBR file `times` as long, with no header frame.
    static bool WriteLongSong(const QString& path, int times) {
        QFile source(FixturePath(QStringLiteral("tone_440.mp3")));
        QFile target(path);
        if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly)) {
            return false;
        }
        constexpr int HEADER_FRAME_BYTES = 417;
        constexpr int ID3V1_BYTES = 128;
        const QByteArray all = source.readAll();
        // Drops HEADER_FRAME_BYTES from the front and ID3V1_BYTES from the end, keeping only the
        // MPEG frames between them.
        const QByteArray frames =
            all.mid(HEADER_FRAME_BYTES, all.size() - HEADER_FRAME_BYTES - ID3V1_BYTES);
        for (int i = 0; i < times; ++i) {
            target.write(frames);
        }
        return target.flush();
    }

    StreamHandle Create(const QString& path) { return engine_.Create(path); }

    // The dot calls (Init, FreeOpened, Release, Create) go to the SharedEngine itself, while ->
    // reaches the engine's channel functions.
    SharedEngine engine_;
};

// QTEST_GUILESS_MAIN gives the test a QCoreApplication and no widgets.
QTEST_GUILESS_MAIN(EnginePlaybackTest)
#include "engine_playback_test.moc"
