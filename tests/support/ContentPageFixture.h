#pragma once

#include "ContentWindow.h"
#include "TestPlatform.h"
#include "TestPublication.h"

// A publication with main entry 03, sub entry 02 chosen, the body style the start would have read and a
// stand-in start window.
struct ContentPageFixture {
    explicit ContentPageFixture(TestPublication& publication) : test(publication.path())
    {
        publication.loadInto(test.state);
        test.state.currentMainNo = QStringLiteral("03");
        test.state.currentSubNo = QStringLiteral("02");
        test.state.bodyFontSize = QStringLiteral("14");
        test.state.bodyTextColor = QStringLiteral("0000FF");
        test.state.bodyBackColor = QStringLiteral("#00ff00");
        test.state.runExtension = QStringLiteral("avi");
        mainMenu = test.standInMainMenu();
    }
    ContentWindow* open() { return activated(ContentWindow::load(test.context, mainMenu)); }
    QString path(const QString& relative) const { return test.folder + u'/' + relative; }
    TestPlatform test;
    DesignWindow* mainMenu;
};
