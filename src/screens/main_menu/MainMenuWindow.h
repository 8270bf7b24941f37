#pragma once

#include "DesignWindow.h"
#include "ReaderRoads.h"

#include <array>

class HyperlinkBox;
class PictureButton;
struct ScreenContext;

// The start window: up to ten main entries, the online-service button and the exit button. Loaded once
// per run and never destroyed; the other screens hide and show it.
class MainMenuWindow : public DesignWindow {
    Q_OBJECT
public:
    static constexpr int EntryCount = MenuEntryCount;

    explicit MainMenuWindow(ScreenContext& context);

    // Checks the intro keys, places the buttons and decides which entries are visible.
    void layoutStep();
    // Background and the normal and hot pictures of all twelve buttons.
    void pictureStep();

    PictureButton* entry(int number) const { return m_entries[number - 1]; }

protected:
    void onFirstActivation() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void chooseEntry(int number);
    void openOnlineService();
    void leave();

    ScreenContext& m_context;
    std::array<PictureButton*, EntryCount> m_entries{};
    PictureButton* m_onlineServiceButton;
    HyperlinkBox* m_serviceLink;
    PictureButton* m_exitButton;
};
