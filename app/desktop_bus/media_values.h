#pragma once

#include <cstdint>
#include <filesystem>

#include <QString>

#include "playback/audio_output.h"

namespace tunvell {

// How the player's own values read on the desktop bus.

// Positions and lengths go out in microseconds of the song's own sound. The
// output counts bytes of decoded 16-bit PCM at the stream's own rate and
// channel count; `bytesPerSecond` is that stream's. Where it is unknown (no
// stream) a second of 44.1 kHz stereo is taken.
inline constexpr std::int64_t FALLBACK_BYTES_PER_SECOND = 176400;
// The nearest microsecond.
std::int64_t BytesToMicroseconds(std::int64_t bytes, std::int64_t bytesPerSecond);
// The byte at or before the microsecond, exactly (no rounding through a
// double); 0 for a negative time, and the largest count where it would not fit.
std::int64_t MicrosecondsToBytes(std::int64_t microseconds, std::int64_t bytesPerSecond);

// How long a stream's sound lasts, in microseconds; -1 for no stream.
std::int64_t StreamLengthMicroseconds(AudioOutput& audio, StreamHandle handle);

// a + b, held at the ends of the range instead of overflowing: a desktop may
// send any offset, INT64_MAX included.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b);

// The volume slider's range read as 0..1, its minimum as 0 and its maximum as 1.
double SliderToVolume(int position, int minimum, int maximum);
// The slider position nearest to a volume; below 0 is the minimum, above 1 the
// maximum.
int VolumeToSlider(double volume, int minimum, int maximum);

// The file:// address of a file the player opened, made from the name's own
// bytes, so that a name in a legacy encoding still leads to its file.
QString FileUri(const std::filesystem::path& path);

}  // namespace tunvell
