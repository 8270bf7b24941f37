#pragma once

#include "DesignWindow.h"
#include "ReaderRoads.h"

#include <array>

class PictureButton;
struct ScreenContext;

// The entries of the chosen main entry, a return and an exit button. Loaded anew for every showing and
// destroyed when left.
class SubMenuWindow : public DesignWindow {
    Q_OBJECT
public:
    static constexpr int EntryCount = MenuEntryCount;

    SubMenuWindow(ScreenContext& context, QWidget* owner);

    // Creates, runs the creation step and shows the window.
    static SubMenuWindow* load(ScreenContext& context, QWidget* owner);

    void creationStep();

    PictureButton* entry(int number) const { return m_entries[number - 1]; }

protected:
    void onFirstActivation() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void chooseEntry(int number);
    void returnToMainMenu();
    void leave();

    ScreenContext& m_context;
    std::array<PictureButton*, EntryCount> m_entries{};
    PictureButton* m_returnButton;
    PictureButton* m_exitButton;
};
