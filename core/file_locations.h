#pragma once

#include <functional>

#include <QString>

namespace tunvell {

// Where "config.ini" and "name.edb" live for this run, decided once at start-up.
struct FileLocations {
    QString settingsFolder;  // holds config.ini
    QString dataFolder;      // holds name.edb; the current directory for the whole run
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

// The process's own environment.
QString SystemEnvironment(const char* name);

// Creates the two folders where they are missing and makes the data folder the
// current directory. False when the data folder cannot be made or entered; the
// current directory is then one where no song store is found.
bool EnterFileLocations(const FileLocations& locations);

}  // namespace tunvell
