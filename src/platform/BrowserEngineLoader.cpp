#include "BrowserEngineLoader.h"

#include "BrowserBox.h"
#include "ModuleDirectory.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace {

// Why animations are off goes to standard error, once.
Q_LOGGING_CATEGORY(lcLoader, "folio.webview", QtWarningMsg)

void notifyLeftPressed(QWidget* widget)
{
    if (auto* box = qobject_cast<BrowserBox*>(widget))
        box->notifyLeftPressed();
}

} // namespace

LazyBrowserEngine::LazyBrowserEngine(const QString& moduleDirectory)
    : m_directory(moduleDirectory.isEmpty()
                      ? programModuleDirectory(QCoreApplication::applicationDirPath(), QStringLiteral("webview"))
                      : moduleDirectory)
{
}

LazyBrowserEngine::~LazyBrowserEngine() = default;

bool LazyBrowserEngine::load()
{
    if (m_tried)
        return m_engine != nullptr;
    m_tried = true;

    // Without it Qt WebEngine crashes on a display with OpenGL; an empty box is the lesser evil.
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
        qCWarning(lcLoader) << "animations are off: Qt::AA_ShareOpenGLContexts must be set before the "
                               "QApplication is created";
        return false;
    }

    // Never unloaded: Qt WebEngine cannot be torn down and brought back within one process.
    CheckedModule module(m_directory, BrowserModuleName);
    QString problem;
    if (const auto create = reinterpret_cast<BrowserModuleFactory>(module.load(BrowserModuleFactoryName))) {
        const BrowserModuleHost host{BrowserModuleAbiVersion, m_directory, &notifyLeftPressed};
        m_engine.reset(create(&host));
        if (!m_engine)
            problem = module.path() + u" cannot run here: another version, or no Qt WebEngine helper";
    } else {
        problem = module.problem();
    }
    if (!m_engine)
        qCWarning(lcLoader).noquote() << "animations are off:" << problem;
    return m_engine != nullptr;
}

void LazyBrowserEngine::navigate(BrowserBox* box, const BrowserMovie& movie)
{
    if (box && load())
        m_engine->navigate(box, movie.name, movie.bytes);
}
