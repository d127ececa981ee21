#include "scan/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <QByteArray>

namespace tunvell {

namespace {

// A folder's identity on this machine; two paths reaching the same folder
// (links, bind mounts) share it.
using FolderId = std::pair<dev_t, ino_t>;

struct Entries {
    std::vector<QByteArray> folders;
    std::vector<QByteArray> files;
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool IsFolder(int dirFd, const dirent& entry) {
    switch (entry.d_type) {
        case DT_DIR:
            return true;
        case DT_LNK:
        case DT_UNKNOWN: {
            // Follow the link: a link to a folder is walked into, a dangling
            // one is a file like any other name in the folder.
            struct stat info {};
            return ::fstatat(dirFd, entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        default:
            return false;
    }
}

// Reads a folder's entries in the file system's own order. Returns false, with
// nothing read, when the folder cannot be listed or was entered before.
bool ReadFolder(const QByteArray& encodedFolder, std::set<FolderId>& entered, Entries& entries) {
    FileDescriptor fd(::open(encodedFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !entered.insert({info.st_dev, info.st_ino}).second) {
        return false;
    }
    const int dirFd = fd.Get();
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(dirFd));
    if (!dir) {
        return false;
    }
    fd.Release();  // now owned by dir
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        QByteArray name(entry->d_name);
        if (IsFolder(dirFd, *entry)) {
            entries.folders.push_back(std::move(name));
        } else {
            entries.files.push_back(std::move(name));
        }
    }
    return true;
}

class Walk {
public:
    explicit Walk(const FolderWalkHooks& hooks) : hooks_(hooks) {}

    // `folder` ends in the separator.
    bool Folder(const QByteArray& folder) {
        if (!hooks_.letEventsRun()) {
            return false;
        }
        Entries entries;
        if (!ReadFolder(folder, entered_, entries)) {
            return true;
        }
        for (const QByteArray& name : entries.folders) {
            if (!Folder(folder + name + '/')) {
                return false;
            }
            if (!hooks_.letEventsRun()) {
                return false;
            }
        }
        for (const QByteArray& name : entries.files) {
            hooks_.fileFound(PathOfStoredBytes(folder + name));
        }
        return true;
    }

private:
    const FolderWalkHooks& hooks_;
    std::set<FolderId> entered_;
};

}  // namespace

bool WalkFolderTree(const SongPath& folder, const FolderWalkHooks& hooks) {
    QByteArray start = StoredBytes(folder);
    if (!start.endsWith('/')) {
        start += '/';
    }
    return Walk(hooks).Folder(start);
}

}  // namespace tunvell
