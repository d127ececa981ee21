#include "playback/song_list_selection.h"

#include <memory>

#include <QItemSelectionModel>
#include <QListWidget>

namespace tunvell {

int SelectedIndex(const QListWidget& songList) {
    // The current item may merely carry the keyboard focus; only a selected
    // one counts.
    const QListWidgetItem* current = songList.currentItem();
    if (current != nullptr && current->isSelected()) {
        return songList.row(current);
    }
    const QList<QListWidgetItem*> selected = songList.selectedItems();
    return selected.isEmpty() ? -1 : songList.row(selected.first());
}

QString SelectedText(const QListWidget& songList) {
    return ItemText(songList, SelectedIndex(songList));
}

QString ItemText(const QListWidget& songList, int index) {
    const QListWidgetItem* item = songList.item(index);
    return item == nullptr ? QString() : item->text();
}

void SelectIndex(QListWidget& songList, int index) {
    if (index < 0 || index >= songList.count()) {
        SelectNothing(songList);
        return;
    }
    // The selection only: the current item is where the user's keys left it.
    // Moving it would tell assistive technology that the focus went to this
    // item, even with a dialog open or the window in the tray.
    songList.selectionModel()->select(songList.model()->index(index, 0),
                                      QItemSelectionModel::ClearAndSelect);
    songList.scrollToItem(songList.item(index));
}

void SelectNothing(QListWidget& songList) {
    songList.clearSelection();
}

void DeleteItem(QListWidget& songList, int index) {
    if (index < 0 || index >= songList.count()) {
        return;
    }
    const bool wasSelected = SelectedIndex(songList) == index;
    if (songList.currentRow() == index) {
        // Taking the current item would make its neighbour current, which
        // counts as a move of the focus.
        songList.selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    std::unique_ptr<QListWidgetItem> taken(songList.takeItem(index));
    if (wasSelected) {
        SelectNothing(songList);
    }
}

}  // namespace tunvell
