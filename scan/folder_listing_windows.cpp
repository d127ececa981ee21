#include <windows.h>

#include "core/windows_long_path.h"
#include "scan/folder_listing.h"

namespace tunvell {

namespace {

// Owns a handle that `Close` gives back; INVALID_HANDLE_VALUE owns nothing.
template <BOOL(WINAPI* Close)(HANDLE)>
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            Close(handle_);
        }
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

using Handle = OwnedHandle<CloseHandle>;
using Search = OwnedHandle<FindClose>;

bool IdentifyFolder(const std::wstring& folder, FolderId& id) {
    // Opening a folder needs the backup-semantics flag; a link is followed.
    const Handle handle(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle.Get() == INVALID_HANDLE_VALUE ||
        GetFileInformationByHandle(handle.Get(), &info) == 0) {
        return false;
    }
    id = {info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    return true;
}

}  // namespace

bool ReadFolder(const SongPath& folder, FolderId& id, FolderEntries& entries) {
    // The long form reaches folders deeper than MAX_PATH; the names found are
    // added to the folder's path as the caller spelled it.
    const std::wstring reachable = ExtendedLengthPath(folder.native());
    if (!IdentifyFolder(reachable, id)) {
        return false;
    }
    WIN32_FIND_DATAW found{};
    const std::wstring pattern =
        reachable + (reachable.ends_with(L'\\') ? L"*" : L"\\*");
    const Search search(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0));
    if (search.Get() == INVALID_HANDLE_VALUE) {
        return false;
    }
    do {
        if (found.cFileName[0] == L'.') {
            continue;
        }
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        (isFolder ? entries.folders : entries.files).emplace_back(found.cFileName);
    } while (FindNextFileW(search.Get(), &found) != 0);
    return true;
}

}  // namespace tunvell
