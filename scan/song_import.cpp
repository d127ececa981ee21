#include "scan/song_import.h"

#include <QFileInfo>

#include "library/item_text.h"
#include "library/song_database.h"

namespace tunvell {

std::vector<SongPath> SongFilesOf(const std::vector<SongPath>& items) {
    const QByteArray extension = MP3_EXTENSION.toUtf8();
    std::vector<SongPath> songs;
    for (const SongPath& item : items) {
        if (StoredBytes(item).endsWith(extension)) {
            songs.push_back(item);
        }
    }
    return songs;
}

ImportOutcome ImportIntoSongStore(const std::vector<SongPath>& songs, const QString& storeFile) {
    // A dangling link counts as present: creating through it would put a store
    // somewhere the user did not look.
    const QFileInfo info(storeFile);
    if (!info.exists() && !info.isSymLink() && !SongDatabase::CreateEmpty(storeFile)) {
        return {ImportFailure::CannotCreate, 0};
    }
    SongDatabase store;
    if (!store.Open(storeFile)) {
        return {ImportFailure::CannotOpen, 0};
    }
    const int stored = songs.empty() ? 0 : store.AddRecords(songs);
    store.Close();
    if (static_cast<std::size_t>(stored) != songs.size()) {
        return {ImportFailure::CannotWrite, 0};
    }
    return {ImportFailure::None, stored};
}

}  // namespace tunvell
