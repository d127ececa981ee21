#pragma once

#include <deque>
#include <functional>

#include <QObject>
#include <QPointer>

class QWidget;

namespace tunvell {

// Runs commands that come from outside the window (the desktop's media
// controls) in their turn: at once when nothing waits, or, while a modal
// window or a message box is open, after it has closed, in the order they
// came. A command thus never runs inside the wait of another handler.
class CommandsInTurn : public QObject {
    Q_OBJECT
public:
    using Command = std::function<void()>;

    void Run(Command command);
    // Commands that still wait for a modal window to close.
    int Waiting() const { return static_cast<int>(waiting_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RunWaiting();
    void WaitFor(QWidget& modal);
    void Unwatch();

    std::deque<Command> waiting_;
    QPointer<QWidget> modal_;
    bool running_ = false;
};

}  // namespace tunvell
