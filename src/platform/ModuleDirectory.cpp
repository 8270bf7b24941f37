#include "ModuleDirectory.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

QString programModuleDirectory(const QString& programFolder, const QString& buildFolder)
{
    const QString beside = programFolder + u'/' + buildFolder;
    if (QFileInfo(beside).isDir())
        return beside;
    return QDir::cleanPath(programFolder + u'/' + QStringLiteral(FOLIO_MODULE_DIR_FROM_PROGRAM));
}

QFunctionPointer moduleEntryPoint(const QString& directory, const char* name, const char* entryPoint,
                                  QMessageLogger::CategoryFunction category)
{
    // The library object going does not unload the module.
    QLibrary library(directory + u'/' + QLatin1String(name));
    if (!library.load()) {
        qCInfo(category) << "no module" << name << "-" << library.errorString();
        return nullptr;
    }
    const QFunctionPointer entry = library.resolve(entryPoint);
    if (!entry)
        qCInfo(category) << "module" << name << "has no" << entryPoint << "-" << library.errorString();
    return entry;
}
