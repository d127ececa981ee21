#include "core/file_locations.h"

#include <QDir>
#include <QFileInfo>

namespace tunvell {

// Windows keeps its own rule (the program's folder when it is writable, else
// %APPDATA%) beside this file; the two share what follows the rule.
#ifndef _WIN32
namespace {

const QString APPLICATION_FOLDER = QStringLiteral("tunvell");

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
    if (PresentIn(program, QStringLiteral("name.edb")) ||
        PresentIn(program, QStringLiteral("config.ini"))) {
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
        return true;
    }
    // Staying where the program was started would read, and let the import
    // create, a "name.edb" the user never meant for it. The root folder holds
    // none, and the import writes only into the data folder itself.
    QDir::setCurrent(QDir::rootPath());
    return false;
}

}  // namespace tunvell
