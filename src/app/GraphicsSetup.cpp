#include "GraphicsSetup.h"

#include "Publication.h"
#include "XmlDocument.h"

#include <QCoreApplication>

bool publicationCanAnimate(const Publication* publication)
{
    XmlDocument document;
    if (!publication || !document.loadBytes(publication->read(PublicationPath::fromText(QStringLiteral("start.sml")),
                                                              XmlDocument::MaxFileBytes)))
        return false;
    QString kind;
    if (document.getText(QStringLiteral("@1/@2/片头/片头类型"), kind) && kind == u"2")
        return true;
    return document.getText(QStringLiteral("@1/@2/片尾/片尾类型"), kind) && kind == u"2";
}

void prepareGraphics(const Publication* publication)
{
    // Mesa would otherwise write its shader cache below HOME; the player writes nothing. The browser box's
    // own processes inherit this.
    if (qEnvironmentVariableIsEmpty("MESA_SHADER_CACHE_DISABLE"))
        qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    if (publicationCanAnimate(publication))
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
