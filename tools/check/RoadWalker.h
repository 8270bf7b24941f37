#pragma once

#include "Checker.h"

#include <QObject>
#include <QPointer>

class ContentWindow;
class DesignWindow;
class Inspector;
class IntroWindow;
class MainMenuWindow;
class PictureButton;
class SubMenuWindow;
struct ScreenContext;

// Walks every road a reader can take through the real screens, with the real clicks: the start, the intro,
// the main menu, the sub-menu of every shown main entry, every column of every shown sub entry's page, and
// the outro. Timers are not waited for: the intro is closed as soon as it has started, the outro is left
// standing. The inspector hears everything the screens do on the way.
class RoadWalker : public QObject {
    Q_OBJECT
public:
    RoadWalker(ScreenContext& context, Inspector& inspector);

    // False when start.sml did not load: the player ends there, and so does the walk.
    bool walk();
    void setColumnShown(ColumnShown columnShown) { m_columnShown = std::move(columnShown); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainMenuWindow* walkStart();
    void walkMainMenu(MainMenuWindow* mainMenu);
    // Walks the shown entries of the sub-menu on screen; returns the sub-menu on screen afterwards.
    SubMenuWindow* walkSubMenu(SubMenuWindow* subMenu, int road);
    // Walks the columns of the page on screen.
    void walkPage(ContentWindow* window, const QString& page, int road);
    void walkPlayerButtons(ContentWindow* page);
    void walkOutro(PictureButton* exitButton);
    void closeIntroWhenStarted(QPointer<IntroWindow> intro, int turnsLeft);
    // Whether control is shown and a click can land on it; one that is shown where none can is reported.
    bool pressable(const QWidget* control, const QString& element);
    int introRoad();

    ScreenContext& m_context;
    Inspector& m_inspector;
    int m_introRoad = -1;
    bool m_watchingIntro = false;
    bool m_playerButtonsWalked = false;
    ColumnShown m_columnShown;
    bool m_columnTitlesJudged = false;
};
