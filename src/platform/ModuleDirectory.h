#pragma once

#include <QString>
#include <QtGlobal>

// Where a module the program loads at run time lives: in the build tree the folder buildFolder beside the
// program; installed, the program's library folder reached from the program's folder, so that an installation
// moved elsewhere still finds its modules.
QString programModuleDirectory(const QString& programFolder, const QString& buildFolder);

// The file of module name in directory, and the record beside it that the build wrote when it made the module.
QString moduleFile(const QString& directory, const char* name);
QString moduleRecordFile(const QString& moduleFile);

// Empty when the module at path is a regular file of the size and SHA-256 in its record; otherwise why not.
// Reads only as many bytes as the record names, and never waits on a FIFO or device.
QString moduleProblem(const QString& path);

// Opens the module name in directory for the rest of the process and returns its entry point. A module is loaded
// only when it passes moduleProblem, and it is the very file that was checked that gets loaded, whatever
// happens to its path meanwhile. nullptr when it is missing, damaged, cannot load or lacks the entry point,
// with why in problem.
QFunctionPointer moduleEntryPoint(const QString& directory, const char* name, const char* entryPoint, QString& problem);
