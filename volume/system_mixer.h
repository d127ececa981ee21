#pragma once

// The mixer of the system the player was built for.
#ifdef _WIN32
#include "volume/winmm_mixer.h"
namespace tunvell {
using SystemMixer = WinmmMixer;
}
#else
#include "volume/alsa_mixer.h"
namespace tunvell {
using SystemMixer = AlsaMixer;
}
#endif
