#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

// Where a module the program loads at run time lives: in the build tree the folder buildFolder beside the
// program; installed, the program's library folder reached from the program's folder, so that an installation
// moved elsewhere still finds its modules.
QString programModuleDirectory(const QString& programFolder, const QString& buildFolder);

// Opens the module name in directory for the rest of the process and returns its entry point; nullptr when the
// module or the entry point is missing, with why in category's info messages (a missing module is a normal setup).
QFunctionPointer moduleEntryPoint(const QString& directory, const char* name, const char* entryPoint,
                                  QMessageLogger::CategoryFunction category);
