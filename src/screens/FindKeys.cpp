/*
 * Binds the find keys and the background's context menu of a screen to one action, opening the
 * find window. The search behind it is made on first use and kept in the shared context, so later
 * find windows on other screens use the same one. A chosen hit is handed to FoundPageRoad.
 */
#include "FindKeys.h"

#include "AppState.h"
#include "DesignWindow.h"
#include "FindWindow.h"
#include "FoundPageRoad.h"
#include "Platform.h"
#include "ReaderRoads.h"
#include "ScreenContext.h"
#include "ScreenKeys.h"

#include <QMenu>

void addFindKeys(ScreenKeys& keys, DesignWindow* screen, ScreenContext& context)
{
    for (QKeyCombination key : {QKeyCombination(Qt::ControlModifier, Qt::Key_F), QKeyCombination(Qt::Key_F3)})
        keys.addAction(key, [screen, &context] { openFindWindow(screen, context); });

    // Only the background offers it: the controls and the page text keep their own clicks.
    screen->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(screen, &QWidget::customContextMenuRequested, screen, [screen, &context](QPoint place) {
        if (screen->childAt(place))
            return;
        auto* menu = new QMenu(screen);
        // popup returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("查找…"), screen, [screen, &context] { openFindWindow(screen, context); });
        menu->popup(screen->mapToGlobal(place));
    });
}

void openFindWindow(DesignWindow* screen, ScreenContext& context)
{
    // One find window for each screen: a second request leaves the open one as it is.
    if (screen->findChild<FindWindow*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    if (!context.search) {
        context.search =
            std::make_shared<PublicationSearch>(readerRoads(context.state.document), context.platform.publication,
                                                context.platform.settings.pageTextPassword);
    }
    auto* window = new FindWindow(*context.search, screen);
    // The handler captures the context but not the window, which closes before the road sets out.
    QObject::connect(window, &FindWindow::hitChosen, window, [&context](const PageHit& hit, const QString& query) {
        FoundPageRoad::take(context, hit, query);
    });
    window->show();
}
