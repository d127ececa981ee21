#pragma once

#include <optional>

#include <QString>

namespace tunvell {

// Whether the display the windowing system would use answers. Qt aborts when
// it cannot reach one, blaming a missing platform plugin and leaving a core
// file; asked first, the player can say what is wrong and end normally.
//
// Runs before the application object exists, from the same variables and
// arguments Qt reads (QT_QPA_PLATFORM, WAYLAND_DISPLAY, DISPLAY, -platform,
// -display). A platform that needs no display server (offscreen, vnc, a frame
// buffer) is left to Qt. Gives the line to show when no display answers.
std::optional<QString> DisplayProblem(int argc, const char* const* argv);

}  // namespace tunvell
