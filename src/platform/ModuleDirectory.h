#pragma once

#include <QString>

// Where a module the program loads at run time lives: in the build tree the folder buildFolder beside the
// program; installed, the program's library folder reached from the program's folder, so that an installation
// moved elsewhere still finds its modules.
QString programModuleDirectory(const QString& programFolder, const QString& buildFolder);
