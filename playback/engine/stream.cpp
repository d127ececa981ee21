#include "playback/engine/stream.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>

#include "playback/audio_output.h"

namespace tunvell::engine {

namespace {

// Frames asked of the decoder at a time (about four MPEG frames).
constexpr std::int64_t DECODE_CHUNK_FRAMES = 4096;
// Device frames moved from the converter to the ring at a time.
constexpr std::int64_t CONVERT_CHUNK_FRAMES = 4096;
// How far the worker decodes ahead at first, in milliseconds of device
// frames: well over what a desktop output asks for at a time.
constexpr std::int64_t FIRST_FILL_MS = 2500;
// Some outputs take audio in blocks of seconds at once (PulseAudio with no
// other stream asking for low latency, or a client asking for a long one),
// and a block that finds the ring short goes out partly as silence. Once the
// output shows long blocks, the worker decodes this far ahead.
constexpr std::int64_t LARGEST_FILL_MS = 8000;
// Requests in quick succession adding up to this many frames (a second) show
// an output that takes long blocks, before one finds the ring short.
constexpr std::int64_t LONG_BLOCK_FRAMES = 44100;
// While the ring is full enough the worker sleeps until its next refill is
// due, and then tops it up. Each wake-up costs more than the decoding it leads
// to, so it sleeps as long as it may, but never so long that a seek or a late
// wake-up could leave the callback short.
constexpr std::chrono::milliseconds LONGEST_IDLE_WAIT{250};
constexpr std::chrono::milliseconds SHORTEST_IDLE_WAIT{10};
// The worker tops the ring up once this much of it has been played: as much
// as plays while it sleeps its longest, so that it wakes no more often for it,
// and a block that comes soon after the last finds the ring nearly full.
constexpr std::int64_t REFILL_MS = LONGEST_IDLE_WAIT.count();

// The marks the audio thread shares pack a 16-bit seek generation in their
// top bits with a count of frames below, so that one atomic load gives both.
constexpr int COUNT_BITS = 47;
constexpr std::uint64_t COUNT_MASK = (std::uint64_t{1} << COUNT_BITS) - 1;
constexpr std::uint64_t END_HEARD_BIT = std::uint64_t{1} << COUNT_BITS;
constexpr int GENERATION_SHIFT = 48;
constexpr std::uint32_t EXHAUSTED_FLAG = 0x10000;

std::uint64_t Pack(std::uint16_t generation, std::int64_t count) {
    return (std::uint64_t{generation} << GENERATION_SHIFT) |
           (static_cast<std::uint64_t>(count) & COUNT_MASK);
}
std::uint16_t GenerationOf(std::uint64_t mark) {
    return static_cast<std::uint16_t>(mark >> GENERATION_SHIFT);
}
std::int64_t CountOf(std::uint64_t mark) {
    return static_cast<std::int64_t>(mark & COUNT_MASK);
}

std::int64_t FramesOfMs(std::int64_t ms, int rate) {
    return std::int64_t{rate} * ms / 1000;
}

// The spectrum's history reaches from the heard position to the newest frame
// decoded: all the worker decodes ahead (ring and converter) and what the
// device has taken but not played yet (up to a block, no more than the fill).
std::int64_t HistoryFrames(std::int64_t fillFrames, const DeviceFormat& device, int fileRate) {
    return 2 * fillFrames * fileRate / device.rate + FFT_SIZE;
}

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::unique_ptr<Stream> Stream::Open(const std::filesystem::path& path,
                                     const DeviceFormat& device, bool farAhead) {
    std::unique_ptr<Mpg123Decoder> decoder = Mpg123Decoder::Open(path);
    if (!decoder) {
        return nullptr;
    }
    std::unique_ptr<SampleConverter> converter =
        SampleConverter::Create(decoder->Rate(), decoder->Channels(), device);
    if (!converter) {
        return nullptr;
    }
    std::unique_ptr<Stream> stream(new Stream(std::move(decoder), std::move(converter), device, farAhead));
    Stream* self = stream.get();
    stream->worker_ = std::thread([self] { self->DecodeLoop(); });
    return stream;
}

Stream::Stream(std::unique_ptr<Mpg123Decoder> decoder, std::unique_ptr<SampleConverter> converter,
               const DeviceFormat& device, bool farAhead)
    : device_(device),
      rate_(decoder->Rate()),
      channels_(decoder->Channels()),
      bytesPerFrame_(decoder->BytesPerFrame()),
      lengthFrames_(decoder->LengthFrames()),
      refillFrames_(FramesOfMs(REFILL_MS, device.rate)),
      decoder_(std::move(decoder)),
      converter_(std::move(converter)),
      decoded_(static_cast<size_t>(DECODE_CHUNK_FRAMES * channels_)),
      converted_(static_cast<size_t>(CONVERT_CHUNK_FRAMES * device.channels)),
      fillTarget_(FramesOfMs(farAhead ? LARGEST_FILL_MS : FIRST_FILL_MS, device.rate)),
      history_(HistoryFrames(fillTarget_, device, rate_)),
      ring_(device.channels, 2 * fillTarget_, 2 * FramesOfMs(LARGEST_FILL_MS, device.rate)),
      farAhead_(farAhead),
      clock_(device.rate) {}

Stream::~Stream() {
    sleep_.Stop();
    if (worker_.joinable()) {
        worker_.join();
    }
}

bool Stream::EndHeard() const {
    const std::uint64_t heard = heardMark_.load(std::memory_order_acquire);
    const std::lock_guard lock(positionMutex_);
    return GenerationOf(heard) == generation_ && (heard & END_HEARD_BIT) != 0;
}

bool Stream::Play(bool restart) {
    if (restart) {
        if (!SeekFrame(0)) {
            return false;
        }
    } else if (EndHeard()) {
        // Nothing is left to play from where it stands.
        return true;
    }
    if (state_.load() != State::Playing) {
        // Read by the audio thread once it sees Playing: its clock starts
        // again from the held place.
        playTurn_.fetch_add(1);
    }
    state_.store(State::Playing);
    return true;
}

bool Stream::Pause() {
    const std::lock_guard lock(positionMutex_);
    if (state_.load() != State::Playing) {
        return false;
    }
    Hold();
    State expected = State::Playing;
    return state_.compare_exchange_strong(expected, State::Paused);
}

bool Stream::Stop() {
    // The ring is kept: a later play goes on from where the stream stands.
    const std::lock_guard lock(positionMutex_);
    if (state_.load() == State::Playing) {
        Hold();
    }
    state_.store(State::Stopped);
    return true;
}

void Stream::Hold() {
    const std::uint64_t heard = heardMark_.load(std::memory_order_acquire);
    const std::int64_t frames = GenerationOf(heard) == generation_ ? HeardDeviceFrames(heard) : 0;
    heldMark_.store(Pack(generation_, frames), std::memory_order_release);
}

int Stream::Activity() const {
    switch (state_.load()) {
        case State::Playing:
            return ACTIVE_PLAYING;
        case State::Paused:
            return ACTIVE_PAUSED;
        case State::Stopped:
            break;
    }
    return ACTIVE_STOPPED;
}

std::int64_t Stream::LengthBytes() const {
    return lengthFrames_ * bytesPerFrame_;
}

std::int64_t Stream::HeardDeviceFrames(std::uint64_t heard) const {
    const std::uint64_t held = heldMark_.load(std::memory_order_acquire);
    const std::int64_t heldFrames = GenerationOf(held) == generation_ ? CountOf(held) : 0;
    // Stopped or paused, or playing again but not yet taken up by the audio
    // thread: the place stands where it was left.
    if (state_.load() != State::Playing ||
        clockTurn_.load(std::memory_order_acquire) != playTurn_.load()) {
        return heldFrames;
    }
    return clock_.At(CountOf(heard), NowNs());
}

std::int64_t Stream::HeardFrame() const {
    const std::uint64_t heard = heardMark_.load(std::memory_order_acquire);
    // A file cut short ends before its length.
    const std::int64_t last = exhausted_ ? std::min(endFrame_, lengthFrames_) : lengthFrames_;
    if (GenerationOf(heard) != generation_) {
        // The audio thread has not taken up the last seek yet.
        return std::min(baseFrame_, last);
    }
    if ((heard & END_HEARD_BIT) != 0) {
        return last;
    }
    const std::int64_t frame = baseFrame_ + HeardDeviceFrames(heard) * rate_ / device_.rate;
    return std::min(frame, last);
}

std::int64_t Stream::HeardBytes() const {
    const std::lock_guard lock(positionMutex_);
    return HeardFrame() * bytesPerFrame_;
}

bool Stream::SeekBytes(std::int64_t bytes) {
    // The slider's last step may lie past the end: the song plays on instead
    // of ending under the user's hand.
    if (bytes < 0 || bytes / bytesPerFrame_ >= lengthFrames_) {
        return false;
    }
    return SeekFrame(bytes / bytesPerFrame_);
}

bool Stream::SeekFrame(std::int64_t frame) {
    {
        const std::lock_guard decoderLock(decoderMutex_);
        if (!decoder_->SeekFrame(frame)) {
            return false;
        }
        converter_->Clear();
        decoderDone_ = false;
        decodedSinceSeek_ = 0;
        convertedSinceSeek_ = 0;
        discardTo_ = ring_.WriteIndex();
        std::uint16_t generation = 0;
        {
            const std::lock_guard lock(positionMutex_);
            generation = ++generation_;
            baseFrame_ = frame;
            exhausted_ = false;
            endFrame_ = 0;
            history_.Restart(frame);
        }
        seekMark_.store(Pack(generation, discardTo_), std::memory_order_release);
    }
    Wake();
    return true;
}

void Stream::DeviceLost() {
    // What the device held was never heard: it is sent again from the heard
    // position, and the stream keeps its state.
    std::int64_t frame = 0;
    {
        const std::lock_guard lock(positionMutex_);
        const std::uint64_t heard = heardMark_.load(std::memory_order_acquire);
        if (GenerationOf(heard) == generation_ &&
            ((heard & END_HEARD_BIT) != 0 || CountOf(heard) == 0)) {
            return;  // ended, or nothing sent since the last seek
        }
        frame = HeardFrame();
    }
    SeekFrame(frame);
}

bool Stream::CopyHeard(std::span<float, FFT_SIZE> out) const {
    if (everMixed_.load() == 0 || EndHeard()) {
        return false;
    }
    const std::lock_guard lock(positionMutex_);
    history_.CopyEndingAt(HeardFrame(), out);
    return true;
}

void Stream::MixInto(std::span<float> out) {
    const std::int64_t now = NowNs();
    const std::uint64_t seek = seekMark_.load(std::memory_order_acquire);
    if (GenerationOf(seek) != mixGeneration_) {
        ring_.DropTo(CountOf(seek));
        mixGeneration_ = GenerationOf(seek);
        mixedFrames_ = 0;
        tailFrames_ = 0;
        clockRunning_ = false;
        heardMark_.store(Pack(mixGeneration_, 0), std::memory_order_release);
    }
    if (state_.load(std::memory_order_acquire) != State::Playing) {
        return;
    }
    const std::uint32_t turn = playTurn_.load(std::memory_order_acquire);
    std::int64_t heardNow = 0;
    if (!clockRunning_ || turn != mixTurn_) {
        // Playing from a seek, or again after a pause or stop: from the place
        // held, which belongs to this seek only if no seek came since.
        const std::uint64_t held = heldMark_.load(std::memory_order_acquire);
        heardNow = GenerationOf(held) == mixGeneration_ ? CountOf(held) : 0;
        clock_.Start(heardNow, now);
        clockRunning_ = true;
        mixTurn_ = turn;
        clockTurn_.store(turn, std::memory_order_release);
    } else {
        heardNow = clock_.Request(mixedFrames_, now);
    }
    if (tailFrames_ > 0 && heardNow >= mixedFrames_ - tailFrames_) {
        // The file is over and its last sound has been heard.
        State playing = State::Playing;
        state_.compare_exchange_strong(playing, State::Stopped);
        heardMark_.store(Pack(mixGeneration_, mixedFrames_) | END_HEARD_BIT,
                         std::memory_order_release);
        return;
    }
    // Read before the ring: once the worker says the file is exhausted, every
    // frame of it is visible in the ring.
    const bool exhausted =
        exhaustedMark_.load(std::memory_order_acquire) == (EXHAUSTED_FLAG | mixGeneration_);
    const auto channels = static_cast<size_t>(device_.channels);
    const auto wanted = static_cast<std::int64_t>(out.size() / channels);
    const FrameRing::Regions regions = ring_.Peek(wanted);
    size_t written = 0;
    for (const std::span<const float> piece : {regions.first, regions.second}) {
        for (size_t i = 0; i < piece.size(); ++i) {
            out[written + i] += piece[i];
        }
        written += piece.size();
    }
    const auto taken = static_cast<std::int64_t>(written / channels);
    ring_.Drop(taken);
    // Requests that come much faster than they play make one block.
    const bool sameBlock = now - lastRequestNs_ < TimeOf(wanted, device_.rate).count() / 2;
    blockFrames_ = sameBlock ? blockFrames_ + wanted : wanted;
    lastRequestNs_ = now;
    if (blockFrames_ > LONG_BLOCK_FRAMES ||
        (taken < wanted && !exhausted && mixedFrames_ > 0)) {
        // A block of a second or more, or the ring short in the middle of the
        // song (not just after a seek or a start): the output asks for more
        // at once than the worker keeps ready.
        longBlocks_.store(true, std::memory_order_relaxed);
    }
    mixedFrames_ += taken;
    std::int64_t mixed = taken;
    if (taken < wanted && exhausted) {
        // The file is over: the silence after it counts as played, so that
        // the clock can tell when its last sound has been heard.
        const std::int64_t silent = wanted - taken;
        mixedFrames_ += silent;
        tailFrames_ += silent;
        mixed += silent;
    }
    everMixed_.fetch_add(mixed, std::memory_order_relaxed);
    heardMark_.store(Pack(mixGeneration_, mixedFrames_), std::memory_order_release);
}

void Stream::DecodeLoop() {
    while (!sleep_.Stopped()) {
        bool worked = false;
        {
            const std::lock_guard lock(decoderMutex_);
            worked = DecodeStep();
        }
        if (!worked && !sleep_.Sleep(IdleWait())) {
            return;
        }
    }
}

std::int64_t Stream::RoomToFill() const {
    const std::int64_t read = ring_.ReadIndex();
    const std::int64_t written = ring_.WriteIndex();
    // Frames before discardTo_ are the audio thread's to drop; until it has,
    // they still take up room, and they count for nothing.
    const std::int64_t pending = written - std::max(read, discardTo_);
    return std::max<std::int64_t>(
        0, std::min(fillTarget_ - pending, ring_.Capacity() - (written - read)));
}

std::chrono::milliseconds Stream::IdleWait() const {
    std::int64_t room = 0;
    {
        const std::lock_guard lock(decoderMutex_);
        room = RoomToFill();
    }
    // Room for a refill with nothing to do means nothing is left to decode.
    const std::int64_t framesUntilRefill = refillFrames_ - room;
    if (framesUntilRefill <= 0) {
        return LONGEST_IDLE_WAIT;
    }
    const std::chrono::milliseconds untilRefill{framesUntilRefill * 1000 / device_.rate};
    return std::clamp(untilRefill, SHORTEST_IDLE_WAIT, LONGEST_IDLE_WAIT);
}

void Stream::GrowFill() {
    longBlocks_.store(false, std::memory_order_relaxed);
    const std::int64_t largest = ring_.LargestCapacity() / 2;
    if (fillTarget_ < largest) {
        fillTarget_ = largest;
        farAhead_.store(true, std::memory_order_relaxed);
        const std::lock_guard lock(positionMutex_);
        history_.Grow(HistoryFrames(fillTarget_, device_, rate_));
    }
}

bool Stream::DecodeStep() {
    if (longBlocks_.load(std::memory_order_relaxed)) {
        GrowFill();
    }
    // The ring takes its new size once it is empty; until then it fills up
    // to what it holds now.
    if (ring_.Capacity() < 2 * fillTarget_) {
        ring_.Grow(2 * fillTarget_);
    }
    const std::int64_t space = RoomToFill();
    // Refill in batches of a good part of a second: the worker then wakes a
    // few times a second instead of after every device period.
    if (space == 0) {
        refilling_ = false;
    } else if (space >= refillFrames_) {
        refilling_ = true;
    }
    std::int64_t available = converter_->AvailableFrames();
    if (decoderDone_) {
        // The converter's output is cut where the file's audio ends in device
        // time, dropping what the end padding made.
        const std::int64_t due = decodedSinceSeek_ * device_.rate / rate_ - convertedSinceSeek_;
        if (available > due) {
            available = std::max<std::int64_t>(due, 0);
            if (available == 0) {
                converter_->Clear();
            }
        }
    }
    if (refilling_ && available > 0 && space > 0) {
        const std::int64_t frames = std::min({available, space, CONVERT_CHUNK_FRAMES});
        const std::span<float> piece =
            std::span(converted_).first(static_cast<size_t>(frames * device_.channels));
        const std::int64_t got = converter_->Get(piece);
        if (got > 0) {
            convertedSinceSeek_ += got;
            ring_.Write(piece.first(static_cast<size_t>(got * device_.channels)));
            return true;
        }
    }
    if (refilling_ && !decoderDone_ && available < CONVERT_CHUNK_FRAMES) {
        const Mpg123Decoder::ReadResult result = decoder_->Read(decoded_);
        const auto samples = static_cast<size_t>(result.frames * channels_);
        const bool taken =
            result.frames == 0 || converter_->Put(std::span(decoded_).first(samples));
        if (taken) {
            decodedSinceSeek_ += result.frames;
            // The song's own samples, channels averaged, for the spectrum.
            const std::lock_guard lock(positionMutex_);
            for (size_t i = 0; i < samples; i += static_cast<size_t>(channels_)) {
                float sum = 0.0f;
                for (size_t c = 0; c < static_cast<size_t>(channels_); ++c) {
                    sum += static_cast<float>(decoded_[i + c]);
                }
                history_.Push(sum / (32768.0f * static_cast<float>(channels_)));
            }
        }
        if (result.end || !taken) {
            // The end of the file, or the point where it broke: what was
            // decoded still plays, then the stream ends.
            FinishConversion();
        }
        return true;
    }
    if (decoderDone_ && available == 0) {
        const std::lock_guard lock(positionMutex_);
        if (!exhausted_) {
            exhausted_ = true;
            endFrame_ = baseFrame_ + decodedSinceSeek_;
            exhaustedMark_.store(EXHAUSTED_FLAG | generation_, std::memory_order_release);
        }
    }
    return false;
}

void Stream::FinishConversion() {
    if (rate_ != device_.rate) {
        // The resampler holds back the last frames until it sees what follows
        // them; silence after the end lets them out.
        std::fill(decoded_.begin(), decoded_.end(), std::int16_t{0});
        converter_->Put(decoded_);
    }
    converter_->Flush();
    decoderDone_ = true;
}

void Stream::Wake() {
    sleep_.Wake();
}

}  // namespace tunvell::engine
