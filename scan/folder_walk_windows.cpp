#include <windows.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "library/item_text.h"
#include "scan/folder_walk.h"

namespace tunvell {

namespace {

// A folder's identity on this machine: two paths reaching the same folder
// (links, junctions) share it.
using FolderId = std::tuple<DWORD, DWORD, DWORD>;

bool IdentifyFolder(const std::wstring& path, FolderId& id) {
    // Opening a folder needs the backup-semantics flag; a link is followed.
    HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return known;
}

struct Entries {
    std::vector<QString> folders;
    std::vector<QString> files;
};

// Reads a folder's entries in the file system's own order, by their UTF-16
// names, so every name survives whatever the system code page. Returns false,
// with nothing read, when the folder cannot be listed or was entered before.
bool ReadFolder(const QString& folder, std::set<FolderId>& entered, Entries& entries) {
    const std::wstring wide = folder.toStdWString();
    FolderId id;
    if (!IdentifyFolder(wide, id) || !entered.insert(id).second) {
        return false;
    }
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileExW((wide + L"*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    do {
        if (found.cFileName[0] == L'.') {
            continue;
        }
        const QString name = QString::fromWCharArray(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            entries.folders.push_back(name);
        } else {
            entries.files.push_back(name);
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    return true;
}

class Walk {
public:
    explicit Walk(const FolderWalkHooks& hooks) : hooks_(hooks) {}

    bool Folder(const QString& folder) {
        if (!hooks_.letEventsRun()) {
            return false;
        }
        Entries entries;
        if (!ReadFolder(folder, entered_, entries)) {
            return true;
        }
        for (const QString& name : entries.folders) {
            if (!Folder(folder + name + PATH_SEPARATOR) || !hooks_.letEventsRun()) {
                return false;
            }
        }
        for (const QString& name : entries.files) {
            hooks_.fileFound(folder + name);
        }
        return true;
    }

private:
    const FolderWalkHooks& hooks_;
    std::set<FolderId> entered_;
};

}  // namespace

bool WalkFolderTree(const QString& folder, const FolderWalkHooks& hooks) {
    return Walk(hooks).Folder(folder);
}

}  // namespace tunvell
