#pragma once

#include <QString>
#include <QWebEngineUrlRequestInterceptor>

// What a page in a browser box may load: the files below the module's own folder (player page, Ruffle) and
// nothing else. Movies arrive as bytes, never as files, so no folder of the reader's is opened to them: a movie
// can neither read the reader's files nor send anything out.
class LocalFileGate : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    LocalFileGate(const QString& moduleDirectory, QObject* parent);

    bool allows(const QUrl& url) const;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    // Canonical, ending in '/'; empty when the folder is not there, which allows nothing. Set once, read on the
    // browser's IO thread.
    const QString m_folder;
};
