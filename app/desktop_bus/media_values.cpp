#include "app/desktop_bus/media_values.h"

#include <algorithm>
#include <cmath>

#include <QByteArray>

#include "library/song_path.h"

namespace tunvell {

namespace {

constexpr double MICROSECONDS_PER_SECOND = 1e6;

double Rate(std::int64_t bytesPerSecond) {
    return static_cast<double>(bytesPerSecond > 0 ? bytesPerSecond : FALLBACK_BYTES_PER_SECOND);
}

}  // namespace

std::int64_t BytesToMicroseconds(std::int64_t bytes, std::int64_t bytesPerSecond) {
    return static_cast<std::int64_t>(
        std::llround(static_cast<double>(bytes) * MICROSECONDS_PER_SECOND / Rate(bytesPerSecond)));
}

std::int64_t MicrosecondsToBytes(std::int64_t microseconds, std::int64_t bytesPerSecond) {
    return static_cast<std::int64_t>(std::llround(static_cast<double>(microseconds) *
                                                  Rate(bytesPerSecond) / MICROSECONDS_PER_SECOND));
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
