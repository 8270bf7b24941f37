#include "LocalFileGate.h"

#include <QFileInfo>

namespace {

QString canonicalFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical + u'/';
}

} // namespace

LocalFileGate::LocalFileGate(const QString& moduleDirectory, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), m_folder(canonicalFolder(moduleDirectory))
{
}

bool LocalFileGate::allows(const QUrl& url) const
{
    if (m_folder.isEmpty() || url.scheme() != u"file" || !url.host().isEmpty())
        return false;
    // The real place: no "..", no link leading out of the folder.
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !file.isEmpty() && file.startsWith(m_folder);
}

void LocalFileGate::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    // A page other than a movie is given as data; a frame of data reaches no more than its page could.
    const bool pageGiven =
        info.requestUrl().scheme() == u"data" && info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    if (!pageGiven && !allows(info.requestUrl()))
        info.block(true);
}
