#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "playback/engine/device_format.h"
#include "playback/engine/frame_ring.h"
#include "playback/engine/heard_clock.h"
#include "playback/engine/heard_history.h"
#include "playback/engine/mix_list.h"
#include "playback/engine/mpg123_decoder.h"
#include "playback/engine/sample_converter.h"
#include "playback/engine/spectrum_analyser.h"
#include "playback/engine/worker_sleep.h"

namespace tunvell::engine {

// One open MP3 file: a worker thread decodes ahead into a lock-free ring of
// device frames, the device callback takes frames from the ring while the
// stream plays, and the user-interface thread asks where the listener is.
//
// Threads: the user-interface thread (control and questions), the worker
// (decoding), the audio thread (MixInto) and the device watch (DeviceLost).
// The audio thread takes no lock: it meets the others only through the ring
// and the atomics below. `decoderMutex_` serialises the decoder between the
// worker and a seek; `positionMutex_` guards what the user-interface thread
// reads besides the atomics. Order: decoderMutex_ before positionMutex_.
class Stream final : public MixSource {
public:
    // nullptr when the file cannot be opened or holds no MPEG audio.
    // `farAhead`: decode as far ahead as an output taking long blocks needs
    // from the start, as an earlier stream on the same output has learnt.
    static std::unique_ptr<Stream> Open(const std::filesystem::path& path,
                                        const DeviceFormat& device, bool farAhead);
    ~Stream() override;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // A stream whose end has been heard stays ended unless restarted.
    bool Play(bool restart);
    bool Pause();
    bool Stop();
    // One of the ACTIVE_ values of AudioOutput.
    int Activity() const;
    std::int64_t LengthBytes() const;
    // Decoded 16-bit bytes of one second of the file's own sound.
    std::int64_t BytesPerSecond() const { return std::int64_t{rate_} * channels_ * 2; }
    // The position being heard now, in bytes of the file's own PCM.
    std::int64_t HeardBytes() const;
    // Refuses a place before the start or at or past the end.
    bool SeekBytes(std::int64_t bytes);
    // The FFT_SIZE frames of the file, channels averaged, that end at the
    // heard position; false when nothing has been heard yet or the end has.
    bool CopyHeard(std::span<float, FFT_SIZE> out) const;

    // Whether the output has asked for more at once than was decoded ahead,
    // and the stream now decodes as far ahead as it may.
    bool DecodesFarAhead() const { return farAhead_.load(std::memory_order_relaxed); }

    void MixInto(std::span<float> out) override;
    void DeviceLost() override;

private:
    enum class State { Stopped, Playing, Paused };

    Stream(std::unique_ptr<Mpg123Decoder> decoder, std::unique_ptr<SampleConverter> converter,
           const DeviceFormat& device, bool farAhead);

    // Moves the decoder to `frame` and has the audio thread drop what it has
    // not played yet.
    bool SeekFrame(std::int64_t frame);
    // The file frame heard now. Needs positionMutex_.
    std::int64_t HeardFrame() const;
    // Device frames heard since the last seek, given the audio thread's
    // mark of that seek. Needs positionMutex_.
    std::int64_t HeardDeviceFrames(std::uint64_t heard) const;
    // Keeps the place heard now for while the stream does not play. Needs
    // positionMutex_.
    void Hold();
    bool EndHeard() const;
    void DecodeLoop();
    // One piece of decoding work; false when there was nothing to do.
    bool DecodeStep();
    // Once the output asks for long blocks: decodes further ahead.
    void GrowFill();
    // Frames the worker may add to the ring now.
    std::int64_t RoomToFill() const;
    // How long the worker may sleep before the ring needs refilling.
    std::chrono::milliseconds IdleWait() const;
    // No more input: lets everything decoded out of the converter.
    void FinishConversion();
    void Wake();

    const DeviceFormat device_;
    const int rate_;
    const int channels_;
    const int bytesPerFrame_;
    const std::int64_t lengthFrames_;
    // The worker tops the ring up once this many frames have been played.
    const std::int64_t refillFrames_;

    // Decoder side: the worker, and a seek from another thread, under
    // decoderMutex_.
    mutable std::mutex decoderMutex_;
    std::unique_ptr<Mpg123Decoder> decoder_;
    std::unique_ptr<SampleConverter> converter_;
    std::vector<std::int16_t> decoded_;
    std::vector<float> converted_;
    // How far the worker decodes ahead, in device frames. The ring holds
    // twice that, so that frames a seek has just cut off may still be waiting
    // for the audio thread to drop them while the new place fills in; after
    // a growth, until it is next empty, it holds what it held before.
    std::int64_t fillTarget_;
    bool refilling_ = true;  // filling the ring up to the target
    bool decoderDone_ = false;
    std::int64_t decodedSinceSeek_ = 0;    // file frames given to the converter
    std::int64_t convertedSinceSeek_ = 0;  // device frames moved to the ring
    std::int64_t discardTo_ = 0;           // ring index where the last seek's frames start

    // Written by a seek (any thread but the audio one) and by the worker when
    // the file is exhausted; read by the user-interface thread. Under
    // positionMutex_.
    mutable std::mutex positionMutex_;
    std::uint16_t generation_ = 0;  // counts seeks
    std::int64_t baseFrame_ = 0;    // file frame where the frames since the last seek start
    bool exhausted_ = false;        // every frame since the last seek is in the ring
    std::int64_t endFrame_ = 0;     // once exhausted_: the file frame where the audio ended
    HeardHistory history_;          // the worker pushes what it decodes

    FrameRing ring_;  // the worker writes, the audio thread reads

    // Written by the user-interface thread; the audio thread turns Playing
    // into Stopped when the end has been heard.
    std::atomic<State> state_{State::Stopped};
    // Written by a seek: the generation and the ring index before which
    // every frame belongs to an earlier place (see Pack).
    std::atomic<std::uint64_t> seekMark_{0};
    // Written by the worker: the generation whose frames are all in the ring,
    // with EXHAUSTED_FLAG; 0 while none is.
    std::atomic<std::uint32_t> exhaustedMark_{0};
    // Written by the audio thread: the generation it plays, whether the end
    // has been heard, and the device frames mixed since the seek (see Pack).
    std::atomic<std::uint64_t> heardMark_{0};
    // Set by the audio thread when the output asks for long blocks; the
    // worker clears it once it decodes further ahead.
    std::atomic<bool> longBlocks_{false};
    // Written by the worker once it decodes as far ahead as it may.
    std::atomic<bool> farAhead_{false};
    // Written by the audio thread: device frames mixed in the stream's life.
    std::atomic<std::int64_t> everMixed_{0};
    // Written by the user-interface thread when the stream stops playing:
    // the seek generation and the device frames heard since that seek (see
    // Pack). Where the heard place stands until the device plays again.
    std::atomic<std::uint64_t> heldMark_{0};
    // Counts the user-interface thread's turns to Playing; the audio thread
    // starts the heard clock afresh on each, and says in clockTurn_ which
    // turn its clock follows.
    std::atomic<std::uint32_t> playTurn_{0};
    std::atomic<std::uint32_t> clockTurn_{std::numeric_limits<std::uint32_t>::max()};
    // Device frames heard since the seek: started and moved on by the audio
    // thread, read by the user-interface thread.
    HeardClock clock_;

    // The audio thread's own.
    std::uint16_t mixGeneration_ = 0;
    std::int64_t mixedFrames_ = 0;  // device frames mixed since the seek
    std::int64_t tailFrames_ = 0;   // silent device frames mixed after the end
    bool clockRunning_ = false;  // the clock follows this seek and mixTurn_
    std::uint32_t mixTurn_ = 0;
    std::int64_t lastRequestNs_ = 0;
    std::int64_t blockFrames_ = 0;  // asked for in the current run of quick requests

    // Wakes the worker early, and ends it.
    WorkerSleep sleep_;

    std::thread worker_;  // last: stops before the members it uses go
};

}  // namespace tunvell::engine
