#include "app/desktop_bus/commands_in_turn.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace tunvell {

void CommandsInTurn::Run(Command command) {
    waiting_.push_back(std::move(command));
    RunWaiting();
}

void CommandsInTurn::RunWaiting() {
    // A command that opens a box of its own is still on the stack while the
    // box waits; whatever comes meanwhile is run by that outer loop afterwards.
    if (running_) {
        return;
    }
    running_ = true;
    while (!waiting_.empty()) {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            WaitFor(*modal);
            break;
        }
        const Command command = std::move(waiting_.front());
        waiting_.pop_front();
        command();
    }
    running_ = false;
}

void CommandsInTurn::WaitFor(QWidget& modal) {
    if (modal_ == &modal) {
        return;
    }
    Unwatch();
    modal_ = &modal;
    modal.installEventFilter(this);
    // A window deleted without being hidden first ends the wait as well.
    connect(&modal, &QObject::destroyed, this, &CommandsInTurn::RunWaiting, Qt::QueuedConnection);
}

void CommandsInTurn::Unwatch() {
    if (modal_) {
        modal_->removeEventFilter(this);
        disconnect(modal_, &QObject::destroyed, this, nullptr);
    }
    modal_ = nullptr;
}

bool CommandsInTurn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == modal_ && event->type() == QEvent::Hide) {
        Unwatch();
        // Queued: the window's own wait ends only after it has been hidden, and
        // another modal window may be the active one by then.
        QMetaObject::invokeMethod(this, &CommandsInTurn::RunWaiting, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tunvell
