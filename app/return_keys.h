#pragma once

namespace Ui {
class MainWindow;
}

namespace tunvell {

class Transport;

// Return and keypad Enter in the main window. In the song list they start the
// item the keyboard is on, as a double-click on it does; on a focused button
// they press it, as Space does. A held key acts once.
void InstallReturnKeys(Ui::MainWindow& controls, Transport& transport);

}  // namespace tunvell
