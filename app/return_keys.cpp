#include "app/return_keys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QListWidget>

#include "playback/transport.h"
#include "ui_main_window.h"

namespace tunvell {

namespace {

bool IsReturn(const QKeyEvent& key) {
    const Qt::KeyboardModifiers others = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && others == Qt::NoModifier;
}

class ReturnKeys : public QObject {
public:
    ReturnKeys(QObject* parent, QListWidget& songList, Transport& transport)
        : QObject(parent), songList_(songList), transport_(transport) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !IsReturn(*static_cast<QKeyEvent*>(event))) {
            return QObject::eventFilter(watched, event);
        }
        if (static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            return true;
        }
        if (watched == &songList_) {
            return PlayCurrentItem();
        }
        if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
            button->click();
            return true;
        }
        return false;
    }

private:
    bool PlayCurrentItem() {
        QListWidgetItem* item = songList_.currentItem();
        if (item == nullptr) {
            // Nothing under the keyboard: as a double-click beside the items.
            return true;
        }
        // The item the keyboard is on becomes the chosen one, as a click on it
        // would make it before a double-click plays it.
        songList_.setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
        transport_.PlaySelectedSong();
        return true;
    }

    QListWidget& songList_;
    Transport& transport_;
};

}  // namespace

void InstallReturnKeys(Ui::MainWindow& controls, Transport& transport) {
    QWidget* window = controls.列表框歌曲->window();
    auto* keys = new ReturnKeys(window, *controls.列表框歌曲, transport);  // owned by the window
    controls.列表框歌曲->installEventFilter(keys);
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        button->installEventFilter(keys);
    }
}

}  // namespace tunvell
