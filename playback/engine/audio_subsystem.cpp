#include "playback/engine/audio_subsystem.h"

#include <SDL.h>

namespace tunvell::engine {

AudioSubsystem::AudioSubsystem() {
    // The player is a Qt program: SDL must not take over SIGINT/SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tunvell");
#ifdef _WIN32
    // The volume slider drives the multimedia mixer, which on Windows sets
    // the volume of the program's own wave output: SDL's default WASAPI
    // stream would not hear it (under Wine it is another session). An
    // SDL_AUDIODRIVER in the environment still wins.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "winmm");
#endif
    ok_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

AudioSubsystem::~AudioSubsystem() {
    if (ok_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

}  // namespace tunvell::engine
