#include "core/file_locations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace tunvell {

namespace {

const QString APPLICATION_FOLDER = QStringLiteral("tunvell");
const QString DATABASE_NAME = QStringLiteral("name.edb");
const QString SETTINGS_NAME = QStringLiteral("config.ini");

// A Windows path with "/" only, without a final separator unless it is a
// drive's root. Written out rather than left to QDir, which reads "\\" as a
// separator on Windows alone.
QString WindowsFolderText(const QString& folder) {
    QString text = folder;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (text.size() > 3 && text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
    }
    return text;
}

bool IsFullWindowsPath(const QString& path) {
    const auto separator = [&path](qsizetype at) {
        return path.size() > at && (path[at] == QLatin1Char('\\') || path[at] == QLatin1Char('/'));
    };
    const bool drive = path.size() > 2 && path[0].isLetter() && path[0].unicode() < 0x80 &&
                       path[1] == QLatin1Char(':') && separator(2);
    const bool network = separator(0) && separator(1) && path.size() > 2 && !separator(2);
    return drive || network;
}

// Copies `from` to `to` through a name of its own, so that a copy cut short
// is never taken for the file; the copy can be written whatever the original
// allowed.
bool CopyInPlace(const QString& from, const QString& to) {
    const QString part = to + QStringLiteral(".copying");
    QFile::remove(part);
    if (!QFile::copy(from, part)) {
        QFile::remove(part);
        return false;
    }
    QFile::setPermissions(part, QFile::permissions(part) | QFile::WriteOwner | QFile::ReadOwner);
    if (!QFile::rename(part, to)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

// The seed's files, once: a folder that already holds either file is the
// user's and is left as it is.
void CopySeedFiles(const FileLocations& locations) {
    const QString database = QDir(locations.dataFolder).filePath(DATABASE_NAME);
    const QString settings = QDir(locations.settingsFolder).filePath(SETTINGS_NAME);
    if (locations.seedFolder.isEmpty() || QFileInfo::exists(database) ||
        QFileInfo::exists(settings)) {
        return;
    }
    const QDir seed(locations.seedFolder);
    for (const auto& [name, target] : {std::pair(DATABASE_NAME, database),
                                       std::pair(SETTINGS_NAME, settings)}) {
        if (QFileInfo(seed.filePath(name)).isFile()) {
            CopyInPlace(seed.filePath(name), target);
        }
    }
}

}  // namespace

FileLocations ChooseWindowsFileLocations(const QString& programFolder, ProgramFolderAccess access,
                                         const QString& appData) {
    const QString program = WindowsFolderText(programFolder);
    if ((access.holdsFiles && access.writable) || appData.isEmpty()) {
        return {program, program, {}};
    }
    QString folder = WindowsFolderText(appData);
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    folder += APPLICATION_FOLDER;
    return {folder, folder, access.holdsFiles ? program : QString()};
}

QString RoamingAppDataFolder(const EnvironmentLookup& environment,
                             const std::function<QString()>& knownFolder) {
    const QString value = environment("APPDATA");
    return IsFullWindowsPath(value) ? value : knownFolder();
}

// Windows keeps its own rule (ChooseWindowsFileLocations) beside this file;
// the two share what follows the rule.
#ifndef _WIN32
namespace {

bool PresentIn(const QDir& folder, const QString& name) {
    // A dangling link still marks the copy as portable: following the user's
    // files elsewhere would hide the ones they set up here.
    const QFileInfo file(folder.filePath(name));
    return file.exists() || file.isSymLink();
}

// A base folder as the XDG rules give it: the variable when it holds an
// absolute path, otherwise the default below the home folder. A relative value
// is ignored rather than read against whatever the current directory is.
QString BaseFolder(const EnvironmentLookup& environment, const char* variable,
                   const QString& belowHome) {
    const QString value = environment(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return QDir::cleanPath(value);
    }
    QString home = environment("HOME");
    if (home.isEmpty()) {
        home = QDir::homePath();
    }
    return QDir::cleanPath(QDir(home).filePath(belowHome));
}

}  // namespace

FileLocations DecideFileLocations(const QString& programFolder,
                                  const EnvironmentLookup& environment) {
    const QDir program(programFolder);
    if (PresentIn(program, DATABASE_NAME) || PresentIn(program, SETTINGS_NAME)) {
        return {programFolder, programFolder};
    }
    return InstalledFileLocations(environment);
}

FileLocations InstalledFileLocations(const EnvironmentLookup& environment) {
    return {
        QDir(BaseFolder(environment, "XDG_CONFIG_HOME", QStringLiteral(".config")))
            .filePath(APPLICATION_FOLDER),
        QDir(BaseFolder(environment, "XDG_DATA_HOME", QStringLiteral(".local/share")))
            .filePath(APPLICATION_FOLDER),
    };
}

#endif

QString SystemEnvironment(const char* name) {
    return qEnvironmentVariable(name);
}

bool EnterFileLocations(const FileLocations& locations) {
    // A settings folder that cannot be made only shows when the settings are
    // saved, which says so then.
    QDir().mkpath(locations.settingsFolder);
    if (QDir().mkpath(locations.dataFolder) && QDir::setCurrent(locations.dataFolder)) {
        CopySeedFiles(locations);
        return true;
    }
    // Staying where the program was started would read, and let the import
    // create, a "name.edb" the user never meant for it. The root folder holds
    // none, and the import writes only into the data folder itself.
    QDir::setCurrent(QDir::rootPath());
    return false;
}

}  // namespace tunvell
