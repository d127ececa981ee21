#pragma once

#include <cstdint>
#include <filesystem>

#include <QString>

namespace tunvell {

// How the player's own values read on the desktop bus.

// Positions and lengths go out in microseconds of the song's own sound. The
// output counts bytes of decoded 16-bit PCM at the stream's own rate and
// channel count; `bytesPerSecond` is that stream's. Where it is unknown (no
// stream) a second of 44.1 kHz stereo is taken.
inline constexpr std::int64_t FALLBACK_BYTES_PER_SECOND = 176400;
std::int64_t BytesToMicroseconds(std::int64_t bytes, std::int64_t bytesPerSecond);
std::int64_t MicrosecondsToBytes(std::int64_t microseconds, std::int64_t bytesPerSecond);

// The volume slider's range read as 0..1, its minimum as 0 and its maximum as 1.
double SliderToVolume(int position, int minimum, int maximum);
// The slider position nearest to a volume; below 0 is the minimum, above 1 the
// maximum.
int VolumeToSlider(double volume, int minimum, int maximum);

// The file:// address of a file the player opened, made from the name's own
// bytes, so that a name in a legacy encoding still leads to its file.
QString FileUri(const std::filesystem::path& path);

}  // namespace tunvell
