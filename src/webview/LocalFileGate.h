#pragma once

#include <QMutex>
#include <QStringList>
#include <QWebEngineUrlRequestInterceptor>

// What an animation may load: files below the module's own folder (player page, Ruffle) and below the
// folders of the files shown (the publication's swf folder). Every other file and every other scheme is
// refused, so a movie can neither read the reader's files nor send anything out.
class LocalFileGate : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    LocalFileGate(const QString& moduleDirectory, QObject* parent);

    // Allows the folder of a file about to be shown.
    void allowFolderOf(const QString& path);
    bool allows(const QUrl& url) const;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    mutable QMutex m_mutex;
    QStringList m_folders; // canonical, each ending in '/'
};
