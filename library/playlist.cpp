#include "library/playlist.h"

#include <vector>

#include <QListWidget>

#include "core/part_status_bar.h"
#include "core/prompts.h"
#include "library/item_text.h"
#include "library/song_database.h"

namespace tunvell {

namespace {

constexpr int STATUS_PART_COUNT = 1;
constexpr int STATUS_PART_NOTICE = 2;

const QString ONLY_MP3_TEXT = QStringLiteral("只能添加Mp3格式的音乐文件。");
const QString ALREADY_LISTED_TEXT = QStringLiteral("该歌曲已经存在，无须重复添加。");
const QString NOTICE_TITLE = QStringLiteral("提示");

constexpr int PATH_BYTES_ROLE = Qt::UserRole;

}  // namespace

void RefreshPlaylist(QListWidget& songList, PartStatusBar& statusBar) {
    QStringList names;
    SongDatabase store;
    StoreAccess access = store.OpenStore(SONG_DATABASE_NAME);
    if (access == StoreAccess::Ok) {
        access = store.VisitPaths([&names](QByteArrayView path) {
            names.append(ShownName(FileNameBytes(path)));
            return true;
        });
    }
    store.Close();
    if (access == StoreAccess::Unreadable) {
        // The songs are still there; an emptied list would tell the user otherwise.
        statusBar.SetPartText(STATUS_PART_NOTICE, STORE_IN_USE_LIST_KEPT);
        return;
    }
    if (access != StoreAccess::Ok) {
        names.clear();
    }
    songList.clear();
    // One batch: item by item, a whole disk's worth of songs takes seconds.
    songList.addItems(names);
    statusBar.SetPartText(STATUS_PART_COUNT, QStringLiteral("歌曲：%1 首").arg(songList.count()));
    statusBar.SetPartText(STATUS_PART_NOTICE, QStringLiteral("已经更新播放列表"));
}

SongLookup LookupSongPath(const QString& databaseName, const QString& itemText, int waitMs) {
    // No file name is empty, and an empty item must not pick up a stray record.
    if (itemText.isEmpty()) {
        return {};
    }
    SongDatabase store;
    StoreAccess access = store.OpenStore(databaseName, waitMs);
    SongLookup lookup;
    if (access == StoreAccess::Ok) {
        // Most names are UTF-8 and show as their own bytes, so they are compared
        // as bytes; only the others need to be shown to be compared.
        const QByteArray utf8 = itemText.toUtf8();
        access = store.VisitPaths([&](QByteArrayView path) {
            const QByteArrayView name = FileNameBytes(path);
            if (name != QByteArrayView(utf8) && ShowsAsItsBytes(name)) {
                return true;
            }
            if (ShownName(name) != itemText) {
                return true;
            }
            lookup.path = PathOfStoredBytes(path);
            return false;
        });
    }
    if (access == StoreAccess::Unreadable) {
        return {LookupOutcome::StoreUnreadable, {}};
    }
    lookup.outcome = lookup.path.empty() ? LookupOutcome::NotFound : LookupOutcome::Found;
    return lookup;
}

void KeepPathInItem(QListWidgetItem& item, const std::optional<SongPath>& path) {
    item.setData(PATH_BYTES_ROLE, path ? StoredBytes(*path) : QByteArray());
}

std::optional<SongPath> PathKeptInItem(const QListWidgetItem& item) {
    const QVariant kept = item.data(PATH_BYTES_ROLE);
    if (!kept.isValid()) {
        return std::nullopt;
    }
    return PathOfStoredBytes(kept.toByteArray());
}

SongPath TemporarySongPath(const QListWidget& songList, int index) {
    const QListWidgetItem* item = songList.item(index);
    if (item == nullptr) {
        return {};
    }
    if (std::optional<SongPath> picked = PathKeptInItem(*item)) {
        return *std::move(picked);
    }
    return PathOfShownText(TemporaryItemPath(item->text())).value_or(SongPath());
}

int FindListItem(const QListWidget& songList, const QString& text) {
    const int count = songList.count();
    for (int i = 0; i < count; ++i) {
        if (songList.item(i)->text() == text) {
            return i;
        }
    }
    return -1;
}

void AddTemporarySong(QListWidget& songList, Prompts& prompts) {
    const std::optional<QString> chosen = prompts.ChooseFileToOpen();
    if (!chosen) {
        return;
    }
    // The dialog hands over text; the file behind it is found again by its
    // bytes. Where no single file fits, the item keeps no path and fails to
    // open rather than play another file.
    const std::optional<SongPath> picked = PathOfShownText(*chosen);
    const QString path = picked ? ShownPath(*picked) : *chosen;
    if (!path.endsWith(MP3_EXTENSION)) {
        prompts.ShowMessage(ONLY_MP3_TEXT, NOTICE_TITLE, BoxIcon::None, BoxButtons::Ok);
        return;
    }
    // Compared with whole item texts, so only a database song of that file name
    // counts; the same file may be added as a temporary song more than once.
    if (FindListItem(songList, FileNameOfPath(path)) != -1) {
        prompts.ShowMessage(ALREADY_LISTED_TEXT, NOTICE_TITLE, BoxIcon::None, BoxButtons::Ok);
        return;
    }
    auto item = std::make_unique<QListWidgetItem>(TEMPORARY_PREFIX + path);
    KeepPathInItem(*item, picked);
    songList.addItem(item.release());
}

}  // namespace tunvell
