#pragma once

namespace tunvell {

class LocalClock;
class PartStatusBar;

// Writes " 现在时间 hh:mm:ss" (local time) into the clock part of the status bar.
void ClockTick(PartStatusBar& statusBar, const LocalClock& clock);

}  // namespace tunvell
