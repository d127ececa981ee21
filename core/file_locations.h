#pragma once

#include <functional>

#include <QString>

namespace tunvell {

// Where "config.ini" and "name.edb" live for this run, decided once at start-up.
struct FileLocations {
    QString settingsFolder;  // holds config.ini
    QString dataFolder;      // holds name.edb; the current directory for the whole run
    // A folder whose files the two folders start from: its config.ini and
    // name.edb are copied in when neither is in place yet. Empty for none.
    QString seedFolder = {};
};

// Reads one environment variable; empty when unset. Passed in so that the rule is a table test.
using EnvironmentLookup = std::function<QString(const char* name)>;

// A copy that keeps either file beside the program (a portable copy, the build
// folder) keeps both there; any other copy is an installed one and keeps them
// in the user's own folders.
FileLocations DecideFileLocations(const QString& programFolder,
                                  const EnvironmentLookup& environment);

// The per-user folders of an installed copy.
FileLocations InstalledFileLocations(const EnvironmentLookup& environment);

// What a program folder on Windows offers: whether it holds either file, and
// whether it and the files it holds can be written.
struct ProgramFolderAccess {
    bool holdsFiles = false;
    bool writable = false;
};

// The Windows rule: beside the program when it holds either file and all of
// that can be written (a portable copy); otherwise "tunvell" in the roaming
// application-data folder `appData`, which starts from the program folder's
// files when it holds some (a portable copy unpacked where the user may not
// write). Only when no such folder is known at all does the program folder
// stay the place. Paths may use "\" or "/"; the result uses "/".
FileLocations ChooseWindowsFileLocations(const QString& programFolder, ProgramFolderAccess access,
                                         const QString& appData);

// The roaming application-data folder: %APPDATA% when it holds a full path
// ("C:\..." or "\\server\share..."), otherwise what `knownFolder` answers (the
// system's own record of the folder). A relative value would scatter the files
// over whatever the current directory is.
QString RoamingAppDataFolder(const EnvironmentLookup& environment,
                             const std::function<QString()>& knownFolder);

// The process's own environment.
QString SystemEnvironment(const char* name);

// Creates the two folders where they are missing, copies the seed folder's
// files in when neither file is in place yet, and makes the data folder the
// current directory. False when the data folder cannot be made or entered; the
// current directory is then one where no song store is found.
bool EnterFileLocations(const FileLocations& locations);

}  // namespace tunvell
