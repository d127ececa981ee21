#include "scan/folder_walk.h"

#include <set>

#include "scan/folder_listing.h"

namespace tunvell {

namespace {

class Walk {
public:
    explicit Walk(const FolderWalkHooks& hooks) : hooks_(hooks) {}

    bool Folder(const SongPath& folder) {
        if (!hooks_.letEventsRun()) {
            return false;
        }
        FolderId id;
        FolderEntries entries;
        if (!ReadFolder(folder, id, entries) || !entered_.insert(id).second) {
            return true;
        }
        for (const SongPath& name : entries.folders) {
            if (!Folder(folder / name)) {
                return false;
            }
            if (!hooks_.letEventsRun()) {
                return false;
            }
        }
        for (const SongPath& name : entries.files) {
            hooks_.fileFound(folder / name);
        }
        return true;
    }

private:
    const FolderWalkHooks& hooks_;
    std::set<FolderId> entered_;
};

}  // namespace

bool WalkFolderTree(const SongPath& folder, const FolderWalkHooks& hooks) {
    return Walk(hooks).Folder(folder);
}

}  // namespace tunvell
