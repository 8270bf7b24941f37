#pragma once

#include "DesignWindow.h"

class BrowserBox;
class QLabel;
class QTimer;
struct ScreenContext;

// The timed intro: a picture or an animation, optional music, design size or full screen.
class IntroWindow : public DesignWindow {
    Q_OBJECT
public:
    IntroWindow(ScreenContext& context, QWidget* owner);

    // Loads the intro modally and returns when it has closed itself.
    static void showModal(ScreenContext& context, QWidget* owner);

    void setUp();
    void close();

    BrowserBox* browserBox() const { return m_browserBox; }
    QTimer* timer() const { return m_timer; }

protected:
    void onFirstActivation() override;
    void closeEvent(QCloseEvent* event) override;

private:
    ScreenContext& m_context;
    BrowserBox* m_browserBox;
    QTimer* m_timer;
    QLabel* m_progressLabel;
};
