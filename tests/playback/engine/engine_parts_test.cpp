#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "playback/engine/frame_ring.h"
#include "playback/engine/heard_clock.h"
#include "playback/engine/heard_history.h"
#include "playback/engine/spectrum_analyser.h"

using tunvell::FFT_MAGNITUDE_COUNT;
using tunvell::engine::FFT_SIZE;
using tunvell::engine::FrameRing;
using tunvell::engine::FramesIn;
using tunvell::engine::HeardClock;
using tunvell::engine::HeardHistory;
using tunvell::engine::SpectrumAnalyser;
using tunvell::engine::TimeOf;

namespace {

// One look at a heard clock: at `ms`, with `taken` frames taken by the
// device before it, a request or a question gives `place`.
struct ClockStep {
    qint64 ms;
    qint64 taken;
    bool request;
    qint64 place;
};

std::vector<float> Flatten(const FrameRing::Regions& regions) {
    std::vector<float> all(regions.first.begin(), regions.first.end());
    all.insert(all.end(), regions.second.begin(), regions.second.end());
    return all;
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<ClockStep>)

class EnginePartsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Frames keep their order across the wrap, a full ring takes no more, and
    // dropping up to a write index forgets exactly what came before it.
    void ringKeepsOrderAcrossTheWrap() {
        FrameRing ring(2, 4, 4);
        const std::vector<float> first{1, -1, 2, -2, 3, -3};
        QCOMPARE(ring.Write(first), 3);
        ring.Drop(2);
        const std::vector<float> second{4, -4, 5, -5, 6, -6, 7, -7};
        QCOMPARE(ring.Write(second), 3);  // one frame was left in, so three fit
        QCOMPARE(ring.FreeFrames(), 0);
        const FrameRing::Regions regions = ring.Peek(10);
        QVERIFY(!regions.second.empty());  // the data does cross the end
        QCOMPARE(Flatten(regions), (std::vector<float>{3, -3, 4, -4, 5, -5, 6, -6}));
        ring.Drop(3);
        QCOMPARE(Flatten(ring.Peek(10)), (std::vector<float>{6, -6}));
        const std::int64_t mark = ring.WriteIndex();
        QCOMPARE(ring.Write(std::vector<float>{8, -8}), 1);
        ring.DropTo(mark);
        QCOMPARE(Flatten(ring.Peek(10)), (std::vector<float>{8, -8}));
        ring.DropTo(mark - 5);  // never backwards
        QCOMPARE(ring.Size(), 1);
        ring.DropTo(ring.WriteIndex());
        QCOMPARE(ring.Size(), 0);
        QVERIFY(Flatten(ring.Peek(10)).empty());
    }

    // A ring grows only while it holds nothing, never past the room made for
    // it, and frames written after it grew come back whole across the new
    // wrap.
    void ringGrowsOnlyWhenEmpty() {
        FrameRing ring(2, 2, 4);
        QCOMPARE(ring.Write(std::vector<float>{1, -1}), 1);
        QVERIFY(!ring.Grow(4));  // a frame is still waiting
        ring.Drop(1);
        QVERIFY(!ring.Grow(5));  // more than was made room for
        QVERIFY(ring.Grow(4));
        QCOMPARE(ring.Capacity(), 4);
        QCOMPARE(ring.Write(std::vector<float>{2, -2, 3, -3, 4, -4, 5, -5, 6, -6}), 4);
        ring.Drop(2);
        QCOMPARE(ring.Write(std::vector<float>{7, -7, 8, -8}), 2);
        QCOMPARE(Flatten(ring.Peek(10)), (std::vector<float>{4, -4, 5, -5, 7, -7, 8, -8}));
    }

    // The window ends at the frame asked for; frames from before a restart,
    // overwritten, or not yet decoded read as silence.
    void historyIsIndexedByFrame() {
        HeardHistory history(8);
        history.Restart(100);
        for (int i = 1; i <= 5; ++i) {
            history.Push(static_cast<float>(i));  // frames 100..104
        }
        std::array<float, 4> window{};
        history.CopyEndingAt(103, window);
        QCOMPARE(window, (std::array<float, 4>{0, 1, 2, 3}));
        history.CopyEndingAt(107, window);
        QCOMPARE(window, (std::array<float, 4>{4, 5, 0, 0}));
        for (int i = 6; i <= 12; ++i) {
            history.Push(static_cast<float>(i));  // frames 105..111
        }
        history.CopyEndingAt(112, window);
        QCOMPARE(window, (std::array<float, 4>{9, 10, 11, 12}));
        history.CopyEndingAt(106, window);  // frames 102 and 103 are overwritten
        QCOMPARE(window, (std::array<float, 4>{0, 0, 5, 6}));
        history.Restart(50);
        history.Push(1.0f);
        history.CopyEndingAt(51, window);
        QCOMPARE(window, (std::array<float, 4>{0, 0, 0, 1}));
    }

    // Frames played in a time and the time of a number of frames agree,
    // without overflow however long the time.
    void framesAndTimeAgree_data() {
        QTest::addColumn<qint64>("elapsedNs");
        QTest::addColumn<qint64>("frames");
        QTest::newRow("no time") << qint64{0} << qint64{0};
        QTest::newRow("a clock step backwards") << qint64{-5'000'000} << qint64{0};
        QTest::newRow("10 ms") << qint64{10'000'000} << qint64{441};
        QTest::newRow("one device buffer") << qint64{185'759'638} << qint64{8192};
        QTest::newRow("a pause of days") << qint64{400'000} * 1'000'000'000
                                         << qint64{400'000} * 44100;
    }
    void framesAndTimeAgree() {
        QFETCH(qint64, elapsedNs);
        QFETCH(qint64, frames);
        QCOMPARE(FramesIn(std::chrono::nanoseconds(elapsedNs), 44100), frames);
        // The time of n frames is the shortest in which n are played.
        const std::chrono::nanoseconds time = TimeOf(frames, 44100);
        QCOMPARE(FramesIn(time, 44100), frames);
        if (frames > 0) {
            QCOMPARE(FramesIn(time - std::chrono::nanoseconds(1), 44100), frames - 1);
        }
    }

    // The heard place of a device at 1000 frames a second (one frame a
    // millisecond) as it asks for audio in different ways. Each step is a
    // time in ms, what the device has taken by then, and whether it makes a
    // request then; the place is what the clock says at that time.
    void heardClockFollowsTheDevice_data() {
        QTest::addColumn<std::vector<ClockStep>>("steps");
        // Every 100 ms a 100-frame buffer: the place moves on between.
        QTest::newRow("steady small buffers") << std::vector<ClockStep>{
            {0, 0, true, 0},      {50, 100, false, 50},   {100, 100, true, 100},
            {150, 200, false, 150}, {200, 200, true, 200}, {250, 300, false, 250},
        };
        // Two seconds at once, then nothing for two seconds: the place moves
        // with the clock all the while, and stops at what was taken.
        QTest::newRow("two-second blocks") << std::vector<ClockStep>{
            {0, 0, true, 0},         {1, 1000, true, 1},        {2, 2000, false, 2},
            {500, 2000, false, 500}, {1500, 2000, false, 1500}, {1999, 2000, false, 1999},
            {2400, 2000, false, 2000}, {2500, 2000, true, 2000}, {2501, 4000, false, 2001},
            {4000, 4000, false, 3500},
        };
        // A suspended output: nothing asked for five seconds. The place
        // waits at what was taken and goes on from there, not from the
        // clock.
        QTest::newRow("output suspended") << std::vector<ClockStep>{
            {0, 0, true, 0},          {1, 500, false, 1},       {3000, 500, false, 500},
            {5000, 500, true, 500},   {5001, 600, false, 501},  {5100, 600, false, 600},
        };
        // A busy machine: a request comes late, but the device kept playing
        // what it had, so the place is where the clock says.
        QTest::newRow("late request") << std::vector<ClockStep>{
            {0, 0, true, 0},        {0, 400, false, 0},     {100, 400, true, 100},
            {350, 500, true, 350},  {360, 600, false, 360},
        };
    }
    void heardClockFollowsTheDevice() {
        QFETCH(std::vector<ClockStep>, steps);
        constexpr int RATE = 1000;
        constexpr qint64 NS_PER_MS = 1'000'000;
        // Far from zero, as a steady clock is.
        constexpr qint64 ORIGIN_NS = qint64{123'456} * 1'000'000'000;
        HeardClock clock(RATE);
        clock.Start(0, ORIGIN_NS);
        qint64 lastPlace = 0;
        for (const ClockStep& step : steps) {
            const qint64 now = ORIGIN_NS + step.ms * NS_PER_MS;
            const qint64 place = step.request ? clock.Request(step.taken, now)
                                              : clock.At(step.taken, now);
            const QByteArray where = QByteArray::number(step.ms) + " ms";
            QVERIFY2(place == step.place,
                     where + ": " + QByteArray::number(place) + " frames");
            QVERIFY2(place <= step.taken, where + ": ahead of the device");
            QVERIFY2(place >= lastPlace, where + ": backwards");
            lastPlace = place;
        }
    }

    // A clock started from a held place goes on from there.
    void heardClockStartsFromAHeldPlace() {
        HeardClock clock(44100);
        const qint64 now = qint64{5} * 1'000'000'000;
        clock.Start(88200, now);
        QCOMPARE(clock.At(1'000'000, now), qint64{88200});
        QCOMPARE(clock.At(1'000'000, now + 500'000'000), qint64{88200 + 22050});
        QCOMPARE(clock.At(1'000'000, now - 1'000'000'000), qint64{88200 - 44100});
        QCOMPARE(clock.At(1'000'000, now - 3'000'000'000), qint64{0});
    }

    void analyserScale_data() {
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<int>("bin");
        QTest::addColumn<double>("expected");
        QTest::newRow("full-scale sine centred on bin 64") << 1.0 << 64 << 0.5;
        QTest::newRow("half-scale sine on bin 10") << 0.5 << 10 << 0.25;
        QTest::newRow("silence") << 0.0 << 100 << 0.0;
    }
    void analyserScale() {
        QFETCH(double, amplitude);
        QFETCH(int, bin);
        QFETCH(double, expected);
        std::array<float, FFT_SIZE> samples{};
        for (int n = 0; n < FFT_SIZE; ++n) {
            samples[static_cast<size_t>(n)] = static_cast<float>(
                amplitude * std::sin(2.0 * std::numbers::pi * bin * n / FFT_SIZE));
        }
        std::array<float, FFT_MAGNITUDE_COUNT> magnitudes{};
        SpectrumAnalyser analyser;
        QVERIFY(analyser.Analyse(samples, magnitudes));
        QVERIFY(std::abs(magnitudes[static_cast<size_t>(bin)] - expected) < 1e-4);
        // The Hann window keeps the energy within one bin either side.
        for (int k = 0; k < FFT_MAGNITUDE_COUNT; ++k) {
            if (std::abs(k - bin) > 1) {
                QVERIFY2(magnitudes[static_cast<size_t>(k)] < 1e-4, qPrintable(QString::number(k)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(EnginePartsTest)
#include "engine_parts_test.moc"
