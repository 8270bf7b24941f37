#pragma once

#include "BrowserEngineLoader.h"

#include <QList>
#include <QObject>
#include <QPointer>

class LocalFileGate;
class QWebEngineProfile;
class QWebEngineView;

// Shows files, given as bytes, in browser boxes with Qt WebEngine. A .swf plays in player.html through Ruffle,
// which gets the bytes from memory; any other file is loaded as it is. Pages share one off-the-record profile, so
// nothing reaches the disk.
class WebViewEngine : public QObject, public BrowserModuleEngine {
    Q_OBJECT
public:
    explicit WebViewEngine(const BrowserModuleHost& host);
    ~WebViewEngine() override;

    void navigate(QWidget* box, const QString& name, const QByteArray& bytes) override;

    // Whether this machine has what Qt WebEngine needs to start without aborting the process.
    static bool canRun();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWebEngineView* viewFor(QWidget* box);
    static bool isMovie(const QString& name);
    bool hasPlayer() const;
    // Gives the view's waiting movie to its freshly loaded player page.
    void play(QWebEngineView* view, bool loaded);

    BrowserModuleHost m_host;
    QWebEngineProfile* m_profile = nullptr;
    LocalFileGate* m_gate = nullptr;
    QList<QPointer<QWebEngineView>> m_views;
};
