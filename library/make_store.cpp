// Build helper: puts an empty song store at each path given, leaving any file
// that is already there untouched (it may hold the user's songs).
#include <cstdio>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include "library/song_database.h"

int main(int argc, char* argv[]) {
    // Qt reads the arguments as the system hands them over: the wide command
    // line on Windows, where argv holds only what the ANSI code page can spell.
    const QCoreApplication application(argc, argv);
    QStringList fileNames = QCoreApplication::arguments();
    fileNames.removeFirst();
    int failures = 0;
    for (const QString& fileName : std::as_const(fileNames)) {
        if (QFileInfo::exists(fileName) || QFileInfo(fileName).isSymLink()) {
            continue;
        }
        if (!tunvell::SongDatabase::CreateEmpty(fileName)) {
            std::fprintf(stderr, "cannot create the song store %s\n", qPrintable(fileName));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
