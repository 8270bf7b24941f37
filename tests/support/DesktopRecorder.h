#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Stands in for the desktop while it lives: every address QDesktopServices is handed, in any scheme a publication
// could name, is recorded and nothing is opened.
class DesktopRecorder : public QObject {
    Q_OBJECT
public:
    DesktopRecorder()
    {
        for (const QString& scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~DesktopRecorder() override
    {
        for (const QString& scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }

private:
    static QStringList schemes()
    {
        return {u"file"_qs, u"http"_qs, u"https"_qs, u"javascript"_qs, u"ftp"_qs, u"data"_qs, u"mailto"_qs, u"c"_qs};
    }
};
