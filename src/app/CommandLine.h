#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks for. It is read before the application object exists: which publication is
// opened decides how graphics are set up (see GraphicsSetup.h).
struct StartRequest {
    QByteArray publication;      // the publication argument as given (or the folder beside the program), never decoded
    std::optional<int> exitCode; // set: end at once with this code (help, version, a bad option, no choice)
};

// The options, the one optional publication argument and, without one, the publication beside the program or
// the folder chooser. Help and version go to standard output, mistakes and a missing publication to
// standard error.
StartRequest readCommandLine(int argc, char* argv[]);

// The folder a publication argument names: the folder itself, or the folder of a start.sml given by path.
QString publicationFolderFromArgument(const QString& argument);

// The program's own file, its links followed; usable before the application object exists.
QString programFile();

// The one publication argument as the command line carries it: the first word that is no option, or any word
// after "--". Empty without one.
QByteArray publicationArgument(int argc, char* argv[]);

// True when folder holds a start.sml as the player looks it up.
bool hasStartFile(const QByteArray& folder);
