#pragma once

#include "DesignWindow.h"

class BrowserBox;
class HyperlinkBox;
class QTimer;
struct ScreenContext;

// The last screen: opens the pop-up address if asked, shows a picture or an animation, and ends the
// process when its time is up, when clicked, or when it goes away for any reason.
class OutroWindow : public DesignWindow {
    Q_OBJECT
public:
    explicit OutroWindow(ScreenContext& context);

    // Loads the outro without owner, once per run; types "0" and "3" end the process without showing it.
    static void load(ScreenContext& context);

    void openPopupLink();
    void setUp();
    void endNow();
    void closeTheWindows();

    BrowserBox* browserBox() const { return m_browserBox; }
    QTimer* timer() const { return m_timer; }

protected:
    void onFirstActivation() override;

private:
    void endProcess();

    ScreenContext& m_context;
    BrowserBox* m_browserBox;
    QTimer* m_timer;
    HyperlinkBox* m_popupLink;
};
