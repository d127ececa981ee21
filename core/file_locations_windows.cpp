#include <windows.h>
// shlobj.h needs windows.h first.
#include <shlobj.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "core/file_locations.h"

namespace tunvell {

namespace {

const QString DATABASE_NAME = QStringLiteral("name.edb");
const QString SETTINGS_NAME = QStringLiteral("config.ini");

// The folder's permissions say little on Windows (a folder under Program Files
// looks writable and is redirected): only a file actually made there tells.
bool CanWriteIn(const QString& folder) {
    QFile probe(QDir(folder).filePath(QStringLiteral(".tunvell-write-test-") +
                                      QUuid::createUuid().toString(QUuid::Id128)));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return false;
    }
    probe.close();
    probe.remove();
    return true;
}

// Opened for writing without creating, truncating or changing it: a file the
// user may not write (or that is marked read-only) fails here.
bool CanWriteFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
}

ProgramFolderAccess AccessTo(const QString& programFolder) {
    const QDir program(programFolder);
    ProgramFolderAccess access;
    bool filesWritable = true;
    for (const QString& name : {DATABASE_NAME, SETTINGS_NAME}) {
        if (QFileInfo::exists(program.filePath(name))) {
            access.holdsFiles = true;
            filesWritable = filesWritable && CanWriteFile(program.filePath(name));
        }
    }
    access.writable = access.holdsFiles && filesWritable && CanWriteIn(programFolder);
    return access;
}

// The system's own record of the user's roaming folder, for when %APPDATA% is
// missing or unusable; empty when even that is unknown.
QString KnownRoamingFolder() {
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path))) {
        folder = QString::fromWCharArray(path);
    }
    CoTaskMemFree(path);
    return folder;
}

}  // namespace

// A portable copy keeps its files beside tunvell.exe, as every earlier version
// did; an installed one, or one whose folder the user may not write, keeps
// them in the user's roaming application data.
FileLocations DecideFileLocations(const QString& programFolder,
                                  const EnvironmentLookup& environment) {
    return ChooseWindowsFileLocations(programFolder, AccessTo(programFolder),
                                      RoamingAppDataFolder(environment, KnownRoamingFolder));
}

}  // namespace tunvell
