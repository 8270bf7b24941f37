#pragma once

#include "BrowserEngineLoader.h"

#include <QList>
#include <QObject>
#include <QPointer>

class LocalFileGate;
class QWebEngineProfile;
class QWebEngineView;

// Shows files in browser boxes with Qt WebEngine. A .swf plays in player.html through Ruffle; any
// other file is loaded as it is. Pages share one off-the-record profile, so nothing reaches the disk.
class WebViewEngine : public QObject, public BrowserModuleEngine {
    Q_OBJECT
public:
    explicit WebViewEngine(const BrowserModuleHost& host);
    ~WebViewEngine() override;

    void navigate(QWidget* box, const QString& path) override;

    // Whether this machine has what Qt WebEngine needs to start without aborting the process.
    static bool canRun();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWebEngineView* viewFor(QWidget* box);
    QUrl urlFor(const QString& path) const;

    BrowserModuleHost m_host;
    QWebEngineProfile* m_profile = nullptr;
    LocalFileGate* m_gate = nullptr;
    QList<QPointer<QWebEngineView>> m_views;
};
