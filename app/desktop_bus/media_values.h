#pragma once

#include <cstdint>
#include <filesystem>

#include <QString>

namespace tunvell {

// How the player's own values read on the desktop bus.

// Positions and lengths go out in microseconds. The output counts bytes of
// decoded 16-bit PCM, and the progress slider's scale takes a second of
// 44.1 kHz stereo as its unit (176400 bytes); the bus uses the same scale, so
// a position asked for lands on the slider step a user would pick for it.
inline constexpr std::int64_t BUS_BYTES_PER_SECOND = 176400;
std::int64_t BytesToMicroseconds(std::int64_t bytes);
std::int64_t MicrosecondsToBytes(std::int64_t microseconds);

// The volume slider's range read as 0..1, its minimum as 0 and its maximum as 1.
double SliderToVolume(int position, int minimum, int maximum);
// The slider position nearest to a volume; below 0 is the minimum, above 1 the
// maximum.
int VolumeToSlider(double volume, int minimum, int maximum);

// The file:// address of a file the player opened, made from the name's own
// bytes, so that a name in a legacy encoding still leads to its file.
QString FileUri(const std::filesystem::path& path);

}  // namespace tunvell
