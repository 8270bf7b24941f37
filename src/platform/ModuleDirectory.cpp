#include "ModuleDirectory.h"

#include <QDir>
#include <QFileInfo>

QString programModuleDirectory(const QString& programFolder, const QString& buildFolder)
{
    const QString beside = programFolder + u'/' + buildFolder;
    if (QFileInfo(beside).isDir())
        return beside;
    return QDir::cleanPath(programFolder + u'/' + QStringLiteral(FOLIO_MODULE_DIR_FROM_PROGRAM));
}
