#pragma once

#include <memory>

#include <QList>
#include <QObject>
#include <QSystemTrayIcon>

class QMenu;

namespace tunvell {

class MainWindow;

// The tray icon and the hidden menu "文件" it pops up.
class TrayMenu : public QObject {
    Q_OBJECT
public:
    explicit TrayMenu(MainWindow& window);
    ~TrayMenu() override;

    // Adds the icon to the tray (StartPlayer) and removes it (window destroyed).
    void AddIcon();
    void RemoveIcon();
    // True when the desktop has a tray that shows the icon.
    bool IconShown() const;

    // An activation of the icon as Qt reports it: the event types it stands for.
    void Activated(QSystemTrayIcon::ActivationReason reason);
    // 1: left button released, 2: double-click, 3: right button or context request.
    void HandleTrayEvent(int type);

    QMenu& FileMenu();

private:
    void BuildFileMenu();

    MainWindow& window_;
    std::unique_ptr<QMenu> fileMenu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

// Brings the main window back on screen, also from the tray or minimised, and
// gives it the focus.
void RestoreMainWindow(MainWindow& window);

// The event types HandleTrayEvent takes, in order, for an activation of the
// tray icon; none for an action that is no event. Qt reports a double-click
// as a single click followed by DoubleClick, the first for the first click and
// the second in place of the second click's press and release; so DoubleClick
// brings the second release (1) and then the double-click itself (2).
QList<int> TrayEventTypes(QSystemTrayIcon::ActivationReason reason);

}  // namespace tunvell
