#include "GraphicsSetup.h"

#include "Files.h"
#include "XmlDocument.h"

#include <QCoreApplication>

bool publicationCanAnimate(const QString& runDirectory)
{
    XmlDocument document;
    if (!document.load(resolveResourcePath(runDirectory, QStringLiteral("\\start.sml"))))
        return false;
    QString kind;
    if (document.getText(QStringLiteral("@1/@2/片头/片头类型"), kind) && kind == u"2")
        return true;
    return document.getText(QStringLiteral("@1/@2/片尾/片尾类型"), kind) && kind == u"2";
}

void prepareGraphics(const QString& runDirectory)
{
    // Mesa would otherwise write its shader cache below HOME; the player writes nothing. The browser box's
    // own processes inherit this.
    if (qEnvironmentVariableIsEmpty("MESA_SHADER_CACHE_DISABLE"))
        qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    if (publicationCanAnimate(runDirectory))
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
