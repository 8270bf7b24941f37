/*
 * Reads the intro and outro types from start.sml to decide whether OpenGL contexts are shared, and
 * turns off Mesa's shader cache. Qt heeds the sharing attribute only when it is set before the
 * application object is made.
 */
#include "GraphicsSetup.h"

#include "XmlDocument.h"

#include <QCoreApplication>

#include <algorithm>

bool publicationCanAnimate(const Publication* publication, const QString& folder)
{
    const PublicationPath start =
        PublicationPath::fromText(folder.isEmpty() ? QStringLiteral("start.sml") : folder + u"/start.sml");
    XmlDocument document;
    // The null test comes first because read() is called on the pointer right after it.
    if (!publication || !document.loadBytes(publication->read(start, XmlDocument::MaxFileBytes)))
        return false;
    QString kind;
    if (document.getText(QStringLiteral("@1/@2/片头/片头类型"), kind) && kind == u"2")
        return true;
    return document.getText(QStringLiteral("@1/@2/片尾/片尾类型"), kind) && kind == u"2";
}

void prepareGraphics(const Publication* publication, const QList<PublicationRoot>& roots)
{
    // Mesa would otherwise write its shader cache below HOME; the player writes no file. The browser box's
    // own processes inherit this.
    if (qEnvironmentVariableIsEmpty("MESA_SHADER_CACHE_DISABLE"))
        qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    // The top folder is tried before the roots, and the search stops at the first start.sml that
    // animates.
    const bool animates = publicationCanAnimate(publication) ||
                          std::any_of(roots.begin(), roots.end(), [publication](const PublicationRoot& root) {
                              return publicationCanAnimate(publication, root.folder.text());
                          });
    if (animates)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
