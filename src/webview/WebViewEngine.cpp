#include "WebViewEngine.h"

#include "LocalFileGate.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

namespace {

// Page console output (Ruffle's and player.html's "folio:" lines); silent unless enabled.
Q_LOGGING_CATEGORY(lcConsole, "folio.webview.console", QtWarningMsg)

const char* const BoxProperty = "folio_webview_box";
// The movie waiting for its view's player page to load.
const char* const MovieProperty = "folio_webview_movie";

struct MovieBytes {
    QString name;
    QByteArray bytes;
};

class ConsolePage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                  const QString& source) override
    {
        qCInfo(lcConsole).noquote() << message << QStringLiteral("(%1:%2)").arg(QUrl(source).fileName()).arg(line);
    }
};

} // namespace

Q_DECLARE_METATYPE(MovieBytes)

WebViewEngine::WebViewEngine(const BrowserModuleHost& host) : m_host(host)
{
    // Chromium's sandbox cannot start as root; the page would stay blank.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    // The view draws through Qt Quick, which would keep compiled shaders below ~/.cache.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);

    m_profile = new QWebEngineProfile(this); // no storage name: off the record
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setSpellCheckEnabled(false);
    QWebEngineSettings* settings = m_profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // A page may read the module's files and nothing else, and never reach out or open windows.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    m_gate = new LocalFileGate(host.moduleDirectory, this);
    m_profile->setUrlRequestInterceptor(m_gate);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
}

WebViewEngine::~WebViewEngine()
{
    // Pages must go before their profile.
    for (const QPointer<QWebEngineView>& view : std::as_const(m_views))
        delete view.data();
    delete m_profile;
}

bool WebViewEngine::canRun()
{
    const QString helper =
        qEnvironmentVariableIsSet("QTWEBENGINEPROCESS_PATH")
            ? qEnvironmentVariable("QTWEBENGINEPROCESS_PATH")
            : QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
    return QFileInfo(helper).isExecutable();
}

void WebViewEngine::navigate(QWidget* box, const QString& name, const QByteArray& bytes)
{
    QWebEngineView* view = box->findChild<QWebEngineView*>(QString(), Qt::FindDirectChildrenOnly);
    const bool movie = isMovie(name);
    if (bytes.isEmpty() || (movie && !hasPlayer())) {
        if (view) {
            view->setProperty(MovieProperty, QVariant());
            view->hide();
            view->setUrl(QUrl(QStringLiteral("about:blank")));
        }
        return;
    }
    if (!view)
        view = viewFor(box);
    if (movie) {
        // Handed to the player page once it has loaded (play()); a later navigate replaces it.
        view->setProperty(MovieProperty, QVariant::fromValue(MovieBytes{name, bytes}));
        view->setUrl(QUrl::fromLocalFile(m_host.moduleDirectory + QStringLiteral("/player.html")));
    } else {
        // Any other page runs where the player page does, with its reach and no more.
        view->setProperty(MovieProperty, QVariant());
        const QString type = QMimeDatabase().mimeTypeForFileNameAndData(name, bytes).name();
        view->setContent(bytes, type, QUrl::fromLocalFile(m_host.moduleDirectory + u'/'));
    }
    view->show();
}

bool WebViewEngine::isMovie(const QString& name)
{
    return name.endsWith(u".swf", Qt::CaseInsensitive);
}

bool WebViewEngine::hasPlayer() const
{
    return QFileInfo(m_host.moduleDirectory + QStringLiteral("/player.html")).isFile() &&
           QFileInfo::exists(m_host.moduleDirectory + QStringLiteral("/ruffle/ruffle.js"));
}

void WebViewEngine::play(QWebEngineView* view, bool loaded)
{
    const QVariant pending = view->property(MovieProperty);
    if (!loaded || !pending.isValid() || view->url().fileName() != u"player.html")
        return;
    view->setProperty(MovieProperty, QVariant());
    const auto movie = pending.value<MovieBytes>();
    // Base64 and a JSON string: nothing in either can end the call early.
    const QByteArray name = QJsonDocument(QJsonArray{movie.name}).toJson(QJsonDocument::Compact);
    const QString call = u"folioPlay(\""_qs + QString::fromLatin1(movie.bytes.toBase64()) + u"\", "_qs +
                         QString::fromUtf8(name.mid(1, name.size() - 2)) + u");"_qs;
    view->page()->runJavaScript(call);
}

QWebEngineView* WebViewEngine::viewFor(QWidget* box)
{
    auto* view = new QWebEngineView(box);
    view->setPage(new ConsolePage(m_profile, view));
    view->setContextMenuPolicy(Qt::NoContextMenu);
    view->setGeometry(box->rect());
    view->setProperty(BoxProperty, QVariant::fromValue(static_cast<QObject*>(box)));
    // The view's render widget, which gets the mouse, is made a moment after the view.
    connect(view, &QWebEngineView::loadFinished, this, [this, view](bool loaded) { play(view, loaded); });
    view->installEventFilter(this);
    for (QObject* child : view->children())
        child->installEventFilter(this);
    box->installEventFilter(this);
    m_views.removeIf([](const QPointer<QWebEngineView>& gone) { return gone.isNull(); });
    m_views.append(view);
    return view;
}

bool WebViewEngine::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (auto* view = watched->findChild<QWebEngineView*>(QString(), Qt::FindDirectChildrenOnly))
            view->setGeometry(static_cast<QWidget*>(watched)->rect());
        break;
    case QEvent::ChildAdded:
        if (qobject_cast<QWebEngineView*>(watched))
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            QObject* view = watched->parent();
            const QPointer<QObject> box = view ? view->property(BoxProperty).value<QObject*>() : nullptr;
            // Queued: the box's owner may close and delete it, and with it the widget being clicked.
            if (box) {
                QMetaObject::invokeMethod(
                    box,
                    [box, leftPressed = m_host.leftPressed] {
                        if (box)
                            leftPressed(qobject_cast<QWidget*>(box.data()));
                    },
                    Qt::QueuedConnection);
            }
        }
        break;
    default:
        break;
    }
    return false;
}

extern "C" Q_DECL_EXPORT BrowserModuleEngine* folio_create_browser_engine(const BrowserModuleHost* host)
{
    if (!host || host->abiVersion != BrowserModuleAbiVersion || !host->leftPressed || !WebViewEngine::canRun())
        return nullptr;
    return new WebViewEngine(*host);
}
