#include "LocalFileGate.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

QString canonicalFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical + u'/';
}

} // namespace

LocalFileGate::LocalFileGate(const QString& moduleDirectory, QObject* parent) : QWebEngineUrlRequestInterceptor(parent)
{
    const QString module = canonicalFolder(moduleDirectory);
    if (!module.isEmpty())
        m_folders.append(module);
}

void LocalFileGate::allowFolderOf(const QString& path)
{
    const QString folder = canonicalFolder(QFileInfo(path).absolutePath());
    const QMutexLocker lock(&m_mutex);
    if (!folder.isEmpty() && !m_folders.contains(folder))
        m_folders.append(folder);
}

bool LocalFileGate::allows(const QUrl& url) const
{
    if (url.scheme() != u"file" || !url.host().isEmpty())
        return false;
    // The real place: no "..", no link leading out of an allowed folder.
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (file.isEmpty())
        return false;
    const QMutexLocker lock(&m_mutex);
    for (const QString& folder : m_folders) {
        if (file.startsWith(folder))
            return true;
    }
    return false;
}

void LocalFileGate::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!allows(info.requestUrl()))
        info.block(true);
}
