#include <QDir>
#include <QFile>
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

}  // namespace

// A portable copy keeps its files beside tunvell.exe, as every earlier version
// did; an installed one, whose folder the user may not write, keeps them in the
// user's roaming application data.
FileLocations DecideFileLocations(const QString& programFolder,
                                  const EnvironmentLookup& environment) {
    const QDir program(programFolder);
    const bool holdsFiles = program.exists(DATABASE_NAME) || program.exists(SETTINGS_NAME);
    const QString appData = environment("APPDATA");
    if (holdsFiles || CanWriteIn(programFolder) || appData.isEmpty()) {
        return {programFolder, programFolder};
    }
    const QString folder =
        QDir::cleanPath(QDir::fromNativeSeparators(appData) + QStringLiteral("/tunvell"));
    return {folder, folder};
}

}  // namespace tunvell
