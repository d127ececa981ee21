#include "app/desktop_bus/media_values.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QByteArray>

#include "library/song_path.h"

namespace tunvell {

namespace {

constexpr std::int64_t MICROSECONDS_PER_SECOND = 1'000'000;
constexpr std::int64_t LARGEST = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t SMALLEST = std::numeric_limits<std::int64_t>::min();

std::int64_t Rate(std::int64_t bytesPerSecond) {
    return bytesPerSecond > 0 ? bytesPerSecond : FALLBACK_BYTES_PER_SECOND;
}

}  // namespace

std::int64_t BytesToMicroseconds(std::int64_t bytes, std::int64_t bytesPerSecond) {
    const double microseconds = static_cast<double>(bytes) *
                                static_cast<double>(MICROSECONDS_PER_SECOND) /
                                static_cast<double>(Rate(bytesPerSecond));
    // llround is undefined past the range; no real song comes near it.
    if (microseconds >= 9.2e18) {
        return LARGEST;
    }
    if (microseconds <= -9.2e18) {
        return SMALLEST;
    }
    return static_cast<std::int64_t>(std::llround(microseconds));
}

std::int64_t MicrosecondsToBytes(std::int64_t microseconds, std::int64_t bytesPerSecond) {
    if (microseconds <= 0) {
        return 0;
    }
    const std::int64_t rate = Rate(bytesPerSecond);
    const std::int64_t seconds = microseconds / MICROSECONDS_PER_SECOND;
    const std::int64_t rest = microseconds % MICROSECONDS_PER_SECOND;
    if (seconds > LARGEST / rate - 1) {
        return LARGEST;
    }
    // rest * rate stays below 1e6 times any rate the output reports.
    return seconds * rate + rest * rate / MICROSECONDS_PER_SECOND;
}

std::int64_t StreamLengthMicroseconds(AudioOutput& audio, StreamHandle handle) {
    const std::int64_t bytes = audio.ChannelGetLength(handle);
    return bytes < 0 ? -1 : BytesToMicroseconds(bytes, audio.ChannelBytesPerSecond(handle));
}

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    if (b > 0 && a > LARGEST - b) {
        return LARGEST;
    }
    if (b < 0 && a < SMALLEST - b) {
        return SMALLEST;
    }
    return a + b;
}

double SliderToVolume(int position, int minimum, int maximum) {
    if (maximum <= minimum) {
        return 1.0;
    }
    const double share = static_cast<double>(position - minimum) / (maximum - minimum);
    return std::clamp(share, 0.0, 1.0);
}

int VolumeToSlider(double volume, int minimum, int maximum) {
    const double share = std::clamp(volume, 0.0, 1.0);
    return minimum + static_cast<int>(std::lround(share * (maximum - minimum)));
}

QString FileUri(const std::filesystem::path& path) {
    QByteArray bytes = StoredBytes(path);
#ifdef _WIN32
    bytes.replace('\\', '/');
#endif
    if (!bytes.startsWith('/')) {
        bytes.prepend('/');  // a drive letter's path: file:///C:/...
    }
    return QString::fromLatin1("file://" + bytes.toPercentEncoding("/"));
}

}  // namespace tunvell
