/*
 * Runs one table of scenarios, each a list of AudioOutput calls with the answers they must give,
 * against both the real engine and FakeAudioOutput. Run walks a scenario's steps, keeping one
 * stream handle and one remembered answer. It stops at the first step whose answer breaks its
 * expectation and returns a text naming that step. Subject gives each side what the table needs
 * beyond AudioOutput: opening the song, and letting time pass either in real time or by setting
 * the fake's position. Both test functions get the same rows, each holding a scenario index.
 */
#include <QTest>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "playback/engine.h"
#include "tests/fakes/fake_audio_output.h"

using tunvell::ACTIVE_PAUSED;
using tunvell::ACTIVE_PLAYING;
using tunvell::ACTIVE_STOPPED;
using tunvell::AudioOutput;
using tunvell::FFT_MAGNITUDE_COUNT;
using tunvell::StreamHandle;
using tunvell::testing::FakeAudioOutput;
using tunvell::testing::FixturePath;
using tunvell::testing::SharedEngine;
using tunvell::testing::TONE_LENGTH_BYTES;

namespace {

// One table of calls and answers that the real engine and the test double
// must both give, so that what the transport's tests learn from the double
// holds for the program.

constexpr qint64 L = TONE_LENGTH_BYTES;  // the song: 3 s of 44.1 kHz stereo

// Free to GetData call AudioOutput on the current handle; Create and UseZero set the handle, and
// HearPast and HearTheEnd let time pass. OpName indexes its names by this order.
enum class Op {
    Create,   // the subject becomes a new stream of the song
    UseZero,  // the subject becomes handle 0
    Free,
    Play,
    Restart,  // ChannelPlay with restart
    Pause,
    Stop,
    IsActive,
    Length,
    Position,
    BytesPerSecond,
    SetPosition,  // to `arg`
    GetData,      // the answer is 0 for success, -1 for failure
    HearPast,     // time passes until `arg` bytes have been heard
    HearTheEnd,   // time passes until the end has been heard
};

// How a step's answer is judged; Remember never fails a step.
enum class Expect {
    Nothing,
    Is,          // the answer equals `value`
    AtLeast,     // the answer is `value` or more
    Below,       // the answer is less than `value`
    Remember,    // the answer is kept for the rows below
    Remembered,  // the answer equals the one kept
    AtLeastRemembered,
};

// arg is read only for SetPosition and HearPast.
struct Step {
    Op op;
    qint64 arg = 0;
    Expect expect = Expect::Nothing;
    qint64 value = 0;
};

// Calls op and expects exactly value.
Step Call(Op op, qint64 value) {
    return {op, 0, Expect::Is, value};
}
Step Call(Op op, Expect expect, qint64 value = 0) {
    return {op, 0, expect, value};
}
// A seek answers 1 when the position was accepted and 0 when refused.
Step Seek(qint64 bytes, bool accepted) {
    return {Op::SetPosition, bytes, Expect::Is, accepted ? 1 : 0};
}
// Checks no answer, except that HearPast and HearTheEnd must still answer 1 (see Run).
Step Do(Op op, qint64 arg = 0) {
    return {op, arg, Expect::Nothing, 0};
}

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

// Every failing call on a handle that is no stream.
std::vector<Step> AllFail() {
    return {Call(Op::Play, 0),
            Call(Op::Restart, 0),
            Call(Op::Pause, 0),
            Call(Op::Stop, 0),
            Call(Op::IsActive, ACTIVE_STOPPED),
            Call(Op::Length, -1),
            Call(Op::Position, -1),
            Call(Op::BytesPerSecond, -1),
            Seek(0, false),
            Call(Op::GetData, -1),
            Call(Op::Free, 0)};
}

std::vector<Scenario> Scenarios() {
    std::vector<Scenario> all;
    // Handle 0 was never a stream, so every call fails.
    std::vector<Step> zero{Do(Op::UseZero)};
    for (const Step& step : AllFail()) {
        zero.push_back(step);
    }
    all.push_back({"handle 0", zero});
    // Freeing succeeds once; after that the handle fails like handle 0, Free included.
    std::vector<Step> freed{Do(Op::Create), Call(Op::Free, 1)};
    for (const Step& step : AllFail()) {
        freed.push_back(step);
    }
    all.push_back({"freed handle", freed});
    // A fresh stream is stopped at 0, GetData fails before it plays, and Pause fails on a stopped
    // stream while Stop succeeds. 176400 is 44100 frames of 4 bytes each per second.
    all.push_back({"new stream",
                   {Do(Op::Create), Call(Op::IsActive, ACTIVE_STOPPED), Call(Op::Length, L),
                    Call(Op::Position, 0), Call(Op::BytesPerSecond, 176400), Call(Op::GetData, -1),
                    Call(Op::Pause, 0), Call(Op::Stop, 1), Call(Op::IsActive, ACTIVE_STOPPED),
                    Call(Op::Play, 1), Call(Op::IsActive, ACTIVE_PLAYING)}});
    // When paused, the position holds still across a failed second Pause, and playing resumes from
    // it; GetData succeeds while playing and while paused.
    all.push_back(
        {"play, pause, resume",
         {Do(Op::Create), Call(Op::Play, 1), Call(Op::IsActive, ACTIVE_PLAYING),
          Do(Op::HearPast, L / 6), Call(Op::Position, Expect::AtLeast, L / 6), Call(Op::GetData, 0),
          Call(Op::Pause, 1), Call(Op::IsActive, ACTIVE_PAUSED),
          Call(Op::Position, Expect::Remember), Call(Op::Pause, 0),
          Call(Op::Position, Expect::Remembered), Call(Op::GetData, 0), Call(Op::Play, 1),
          Call(Op::IsActive, ACTIVE_PLAYING), Call(Op::Position, Expect::AtLeastRemembered)}});
    // Stop keeps the position instead of rewinding, and Play resumes from it.
    all.push_back({"stop keeps the place",
                   {Do(Op::Create), Call(Op::Play, 1), Do(Op::HearPast, L / 6), Call(Op::Stop, 1),
                    Call(Op::IsActive, ACTIVE_STOPPED), Call(Op::Position, Expect::Remember),
                    Call(Op::Pause, 0), Call(Op::Stop, 1), Call(Op::Position, Expect::Remembered),
                    Call(Op::Play, 1), Call(Op::IsActive, ACTIVE_PLAYING),
                    Call(Op::Position, Expect::AtLeastRemembered)}});
    all.push_back({"pause then stop",
                   {Do(Op::Create), Call(Op::Play, 1), Call(Op::Pause, 1), Call(Op::Stop, 1),
                    Call(Op::IsActive, ACTIVE_STOPPED), Call(Op::Pause, 0), Call(Op::Play, 1),
                    Call(Op::IsActive, ACTIVE_PLAYING)}});
    // Seeking works while stopped, playing and paused without changing which of these it is. While
    // playing, a jump back from past L/2 lands between L/4 and L/2; while paused, the position is
    // exactly 4.
    all.push_back({"seek inside",
                   {Do(Op::Create), Seek(L / 2, true), Call(Op::Position, L / 2),
                    Call(Op::IsActive, ACTIVE_STOPPED), Call(Op::Play, 1),
                    Do(Op::HearPast, L / 2 + 4), Seek(L / 4, true),
                    Call(Op::IsActive, ACTIVE_PLAYING), Call(Op::Position, Expect::AtLeast, L / 4),
                    Call(Op::Position, Expect::Below, L / 2), Call(Op::Pause, 1), Seek(4, true),
                    Call(Op::Position, 4), Call(Op::IsActive, ACTIVE_PAUSED)}});
    // Seeks to L, beyond it and below 0 are refused and leave playback going near its start, while
    // L - 4 is still accepted.
    all.push_back(
        {"seek at and past the end",
         {Do(Op::Create), Call(Op::Play, 1), Do(Op::HearPast, 4), Seek(L, false),
          Seek(L + 4000, false), Seek(-4, false), Call(Op::IsActive, ACTIVE_PLAYING),
          Call(Op::Position, Expect::Below, L / 2), Seek(L - 4, true), Call(Op::Position, L - 4)}});
    // Starts L/12, a quarter second, before the end. Once ended the stream is stopped at L and
    // GetData fails; plain Play answers 1 but stays stopped, and only Restart plays again from the
    // start.
    all.push_back({"play after the end",
                   {Do(Op::Create), Seek(L - L / 12, true), Call(Op::Play, 1), Do(Op::HearTheEnd),
                    Call(Op::IsActive, ACTIVE_STOPPED), Call(Op::Position, L),
                    Call(Op::GetData, -1), Call(Op::Pause, 0), Call(Op::Play, 1),
                    Call(Op::IsActive, ACTIVE_STOPPED), Call(Op::Position, L), Call(Op::Restart, 1),
                    Call(Op::IsActive, ACTIVE_PLAYING), Call(Op::Position, Expect::Below, L / 2)}});
    // After the end, a seek back lets plain Play work again from there.
    all.push_back(
        {"seek after the end plays again",
         {Do(Op::Create), Seek(L - L / 12, true), Call(Op::Play, 1), Do(Op::HearTheEnd),
          Seek(L / 2, true), Call(Op::Position, L / 2), Call(Op::Play, 1),
          Call(Op::IsActive, ACTIVE_PLAYING), Call(Op::Position, Expect::AtLeast, L / 2)}});
    return all;
}

// What the table needs of an implementation besides AudioOutput: a song to
// open, and a way to let time pass.
class Subject {
public:
    virtual ~Subject() = default;
    virtual AudioOutput& Audio() = 0;
    // Run ends the scenario when this answers 0.
    virtual StreamHandle Open() = 0;
    // true once playback has gone past bytes; Run fails the step on false.
    virtual bool HearPast(StreamHandle handle, qint64 bytes) = 0;
    virtual bool HearTheEnd(StreamHandle handle) = 0;
};

class EngineSubject final : public Subject {
public:
    explicit EngineSubject(SharedEngine& engine) : engine_(engine) {}
    AudioOutput& Audio() override { return *engine_; }
    StreamHandle Open() override {
        return engine_.Create(FixturePath(QStringLiteral("tone_440.mp3")));
    }
    bool HearPast(StreamHandle handle, qint64 bytes) override {
        // Polls real playback for up to 5 s until the position is strictly past bytes.
        return QTest::qWaitFor([&] { return engine_->ChannelGetPosition(handle) > bytes; }, 5000);
    }
    bool HearTheEnd(StreamHandle handle) override {
        // Waits up to 6 s for the stream to report stopped, which is how the end shows.
        return QTest::qWaitFor([&] { return engine_->ChannelIsActive(handle) == ACTIVE_STOPPED; },
                               6000);
    }

private:
    SharedEngine& engine_;
};

class FakeSubject final : public Subject {
public:
    // Registers the song with length L, so Open and Length answer as the tone does.
    FakeSubject() { fake_.AddFile(Song(), L); }
    AudioOutput& Audio() override { return fake_; }
    StreamHandle Open() override { return fake_.StreamCreateFile(Song()); }
    bool HearPast(StreamHandle handle, qint64 bytes) override {
        // Moves straight to 4 bytes past the target, which satisfies the engine's wait for a
        // position greater than bytes.
        fake_.SetHeardPosition(handle, bytes + 4);
        return true;
    }
    bool HearTheEnd(StreamHandle handle) override {
        fake_.EndStream(handle);
        return true;
    }

private:
    static QString Song() { return QStringLiteral("/music/song.mp3"); }
    FakeAudioOutput fake_;
};

const char* OpName(Op op) {
    // The names must follow Op's order, since the value indexes the array.
    static constexpr std::array names{"Create",  "UseZero",  "Free",           "Play",
                                      "Restart", "Pause",    "Stop",           "IsActive",
                                      "Length",  "Position", "BytesPerSecond", "SetPosition",
                                      "GetData", "HearPast", "HearTheEnd"};
    return names[static_cast<size_t>(op)];
}

// Runs the steps; an empty text when every answer was as expected.
QString Run(Subject& subject, const std::vector<Step>& steps) {
    AudioOutput& audio = subject.Audio();
    // 0 until a Create or UseZero step sets it.
    StreamHandle handle = 0;
    qint64 remembered = 0;
    // GetData's buffer; only whether the call answered -1 is used.
    std::array<float, FFT_MAGNITUDE_COUNT> magnitudes{};
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        qint64 answer = 0;
        switch (step.op) {
            case Op::Create:
                handle = subject.Open();
                // A song that will not open ends the scenario before any call on handle 0.
                if (handle == 0) {
                    return QStringLiteral("the song does not open");
                }
                break;
            case Op::UseZero:
                handle = 0;
                break;
            case Op::Free:
                answer = audio.StreamFree(handle) ? 1 : 0;
                break;
            case Op::Play:
                answer = audio.ChannelPlay(handle, false) ? 1 : 0;
                break;
            case Op::Restart:
                answer = audio.ChannelPlay(handle, true) ? 1 : 0;
                break;
            case Op::Pause:
                answer = audio.ChannelPause(handle) ? 1 : 0;
                break;
            case Op::Stop:
                answer = audio.ChannelStop(handle) ? 1 : 0;
                break;
            case Op::IsActive:
                answer = audio.ChannelIsActive(handle);
                break;
            case Op::Length:
                answer = audio.ChannelGetLength(handle);
                break;
            case Op::Position:
                answer = audio.ChannelGetPosition(handle);
                break;
            case Op::BytesPerSecond:
                answer = audio.ChannelBytesPerSecond(handle);
                break;
            case Op::SetPosition:
                answer = audio.ChannelSetPosition(handle, step.arg) ? 1 : 0;
                break;
            case Op::GetData:
                // Any answer but -1 becomes 0, as the table's GetData rows expect.
                answer = audio.ChannelGetData(handle, magnitudes) == -1 ? -1 : 0;
                break;
            case Op::HearPast:
                answer = subject.HearPast(handle, step.arg) ? 1 : 0;
                break;
            case Op::HearTheEnd:
                answer = subject.HearTheEnd(handle) ? 1 : 0;
                break;
        }
        bool kept = true;
        switch (step.expect) {
            case Expect::Nothing:
                // A HearPast or HearTheEnd that did not get there fails even with nothing
                // expected, because later answers depend on it.
                kept = step.op != Op::HearPast && step.op != Op::HearTheEnd ? true : answer == 1;
                break;
            case Expect::Is:
                kept = answer == step.value;
                break;
            case Expect::AtLeast:
                kept = answer >= step.value;
                break;
            case Expect::Below:
                kept = answer < step.value;
                break;
            case Expect::Remember:
                // Stores the answer and always passes; later steps compare against it.
                remembered = answer;
                break;
            case Expect::Remembered:
                kept = answer == remembered;
                break;
            case Expect::AtLeastRemembered:
                kept = answer >= remembered;
                break;
        }
        if (!kept) {
            // Step numbers count from 1.
            return QStringLiteral("step %1, %2(%3): answered %4 (expected %5, remembered %6)")
                .arg(i + 1)
                .arg(QString::fromLatin1(OpName(step.op)))
                .arg(step.arg)
                .arg(answer)
                .arg(step.value)
                .arg(remembered);
        }
    }
    return {};
}

void AddScenarioRows() {
    // Rows carry only an index, and each test function rebuilds Scenarios() and picks by it, so
    // the list must come out in the same order on every call.
    QTest::addColumn<int>("scenario");
    const std::vector<Scenario> all = Scenarios();
    for (size_t i = 0; i < all.size(); ++i) {
        QTest::newRow(all[i].name) << static_cast<int>(i);
    }
}

}  // namespace

class AudioContractTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every row of both test functions.
    void cleanup() { engine_.FreeOpened(); }
    void cleanupTestCase() { engine_.Release(); }

    // SDL's dummy driver plays in real time without a sound card.
    void engineKeepsTheContract_data() { AddScenarioRows(); }
    void engineKeepsTheContract() {
        QFETCH(int, scenario);
        // The engine is initialised for each engine row; the fake needs nothing beyond its
        // constructor.
        QVERIFY(engine_.Init());
        EngineSubject subject(engine_);
        const QString fault = Run(subject, Scenarios()[static_cast<size_t>(scenario)].steps);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void fakeKeepsTheContract_data() { AddScenarioRows(); }
    void fakeKeepsTheContract() {
        QFETCH(int, scenario);
        // A new FakeSubject for each row, so no stream or position carries over between scenarios.
        FakeSubject subject;
        const QString fault = Run(subject, Scenarios()[static_cast<size_t>(scenario)].steps);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

private:
    SharedEngine engine_;
};

QTEST_GUILESS_MAIN(AudioContractTest)
#include "audio_contract_test.moc"
