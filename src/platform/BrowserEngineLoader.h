#pragma once

#include "BrowserEngine.h"

#include <QString>

#include <memory>

class QWidget;

// The web view module's side. It links no code of the program and knows boxes only as widgets, so it
// needs none of the program's symbols or type information (the program exports none).
class BrowserModuleEngine {
public:
    virtual ~BrowserModuleEngine() = default;
    // bytes empty: the box shows nothing.
    virtual void navigate(QWidget* box, const QString& name, const QByteArray& bytes) = 0;
};

// What the program hands the module when creating its engine.
struct BrowserModuleHost {
    int abiVersion = 0;
    QString moduleDirectory;                     // folder of the module and its page assets
    void (*leftPressed)(QWidget* box) = nullptr; // a left-button press on the view of box
};

inline constexpr int BrowserModuleAbiVersion = 2;
// The module's factory: nullptr when it cannot run here (other host version, no WebEngine helper).
using BrowserModuleFactory = BrowserModuleEngine* (*)(const BrowserModuleHost* host);
inline constexpr char BrowserModuleFactoryName[] = "folio_create_browser_engine";
inline constexpr char BrowserModuleName[] = "folio_webview";

// Loads the web view module (and with it Qt WebEngine) on the first navigate. Where the module is missing or
// damaged (ModuleDirectory.h), or Qt WebEngine or its helper is missing, boxes stay empty and standard error
// says why.
//
// Qt WebEngine loaded this late needs Qt::AA_ShareOpenGLContexts set before the QApplication is created
// (it crashes on an OpenGL display otherwise); without it the module is not loaded and a warning says why.
// Create this after the QApplication and destroy it before; the boxes it filled may live on (their views
// are removed when it goes).
class LazyBrowserEngine : public BrowserEngine {
public:
    // moduleDirectory empty: the program's module folder (ModuleDirectory.h), "webview" in the build tree.
    explicit LazyBrowserEngine(const QString& moduleDirectory = {});
    ~LazyBrowserEngine() override;

    void navigate(BrowserBox* box, const BrowserMovie& movie) override;

    // Loads the module once; true when an engine is there.
    bool load();
    QString moduleDirectory() const { return m_directory; }

private:
    QString m_directory;
    bool m_tried = false;
    std::unique_ptr<BrowserModuleEngine> m_engine;
};
