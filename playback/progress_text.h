#pragma once

#include <cstdint>

#include <QString>

#include "core/player_state.h"

namespace tunvell {

class AudioOutput;

// "1:23 / 3:00": the place `steps` of the progress slider stand for and the
// length of the song, in the song's own seconds (hours as "1:02:03" when the
// song has them). Without an open song, "0:00 / 0:00".
QString ProgressTimeText(int steps, std::int64_t lengthBytes, std::int64_t bytesPerSecond);
QString ProgressTimeText(int steps, AudioOutput& audio, StreamHandle stream);

}  // namespace tunvell
