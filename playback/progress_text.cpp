#include "playback/progress_text.h"

#include <algorithm>

#include "playback/audio_output.h"

namespace tunvell {

namespace {

QString ClockText(std::int64_t seconds, bool withHours) {
    const auto twoDigits = [](std::int64_t value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    if (withHours) {
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(twoDigits(seconds / 60 % 60), twoDigits(seconds % 60));
    }
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(twoDigits(seconds % 60));
}

}  // namespace

QString ProgressTimeText(int steps, std::int64_t lengthBytes, std::int64_t bytesPerSecond) {
    if (bytesPerSecond <= 0 || lengthBytes < 0) {
        return QStringLiteral("0:00 / 0:00");
    }
    // The slider's steps are rounded; the place never reads past the end.
    const std::int64_t place = std::clamp<std::int64_t>(SliderStepsToBytes(steps), 0, lengthBytes);
    const std::int64_t length = lengthBytes / bytesPerSecond;
    const bool withHours = length >= 3600;
    return ClockText(place / bytesPerSecond, withHours) + QStringLiteral(" / ") +
           ClockText(length, withHours);
}

QString ProgressTimeText(int steps, AudioOutput& audio, StreamHandle stream) {
    return ProgressTimeText(steps, audio.ChannelGetLength(stream),
                            audio.ChannelBytesPerSecond(stream));
}

}  // namespace tunvell
