#pragma once

namespace tunvell {

// Lets assistive technology read the player's own widgets: a spoken slider's
// value as its text, a status bar by the parts a reader should hear. Called by
// those widgets as they are made, before anything can ask about them; calling
// it again does nothing.
void InstallAccessibleWidgets();

}  // namespace tunvell
