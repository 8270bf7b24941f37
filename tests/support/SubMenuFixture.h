#pragma once

#include "SubMenuWindow.h"
#include "TestPlatform.h"
#include "TestPublication.h"

// A publication, its document loaded, a stand-in start window and main entry 02 chosen.
struct SubMenuFixture {
    explicit SubMenuFixture(TestPublication& publication, const QString& mainNo = QStringLiteral("02"))
        : test(publication.path())
    {
        publication.loadInto(test.state);
        test.state.useMainMenu = QStringLiteral("1");
        test.state.currentMainNo = mainNo;
        mainMenu = test.standInMainMenu();
    }
    SubMenuWindow* open() { return activated(SubMenuWindow::load(test.context, mainMenu)); }
    TestPlatform test;
    DesignWindow* mainMenu;
};
