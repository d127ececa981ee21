#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "library/song_path.h"

namespace tunvell {

// A folder's identity on this machine: two paths reaching the same folder
// (links, junctions, bind mounts) share it.
using FolderId = std::pair<std::uint64_t, std::uint64_t>;

// The names in one folder, in the file system's own order, without those
// starting with ".". A link counts as what it points to; a dangling one is a
// file like any other name.
struct FolderEntries {
    std::vector<SongPath> folders;
    std::vector<SongPath> files;
};

// Reads `folder` the way this system names its files: bytes on Linux, UTF-16
// on Windows. False, with nothing read, when it cannot be listed.
bool ReadFolder(const SongPath& folder, FolderId& id, FolderEntries& entries);

}  // namespace tunvell
