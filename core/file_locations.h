#pragma once

#include <functional>

#include <QString>

namespace tunvell {

// Where the player keeps its settings ("config.ini") and its song database
// ("name.edb").
struct FileLocations {
    QString settingsFolder;
    QString dataFolder;
};

// Reads one environment variable; an empty text when it is not set.
using EnvironmentLookup = std::function<QString(const char* name)>;

// Decides the folders for a program installed in programFolder.
FileLocations DecideFileLocations(const QString& programFolder,
                                  const EnvironmentLookup& environment);

}  // namespace tunvell
