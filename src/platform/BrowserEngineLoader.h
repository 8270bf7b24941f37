#pragma once

#include "BrowserEngine.h"

#include <QString>

#include <memory>

// What the program hands the web view module when creating its engine. The module links no code of
// the program, so anything it needs from it comes through here.
struct BrowserEngineHost {
    int abiVersion = 0;
    QString moduleDirectory;              // folder of the module and its page assets
    void (*leftPressed)(BrowserBox* box); // a left-button press on the view of box
};

inline constexpr int BrowserEngineAbiVersion = 1;
// The module's factory: returns nullptr when it cannot run here (wrong host version, no WebEngine helper).
using BrowserEngineFactory = BrowserEngine* (*)(const BrowserEngineHost* host);
inline constexpr char BrowserEngineFactoryName[] = "folio_create_browser_engine";
inline constexpr char BrowserEngineModuleName[] = "folio_webview";

// Loads the web view module (and with it Qt WebEngine) on the first navigate. Where the module, Qt WebEngine
// or its helper is missing, boxes stay empty and nothing is reported to the user.
//
// Qt WebEngine loaded this late needs Qt::AA_ShareOpenGLContexts set before the QApplication is created.
// Create this after the QApplication and destroy it before; the boxes it filled may live on (their views
// are removed when it goes).
class LazyBrowserEngine : public BrowserEngine {
public:
    // moduleDirectory empty: the "webview" folder beside the program.
    explicit LazyBrowserEngine(const QString& moduleDirectory = {});
    ~LazyBrowserEngine() override;

    void navigate(BrowserBox* box, const QString& path) override;

    // Loads the module once; true when an engine is there.
    bool load();
    QString moduleDirectory() const { return m_directory; }

private:
    QString m_directory;
    bool m_tried = false;
    std::unique_ptr<BrowserEngine> m_engine;
};
