/*
 * Checks how the main menu is laid out from a publication and how it answers clicks. A test edits
 * a TestPublication, writes its start file with writeStartSml, and only then hands the path to a
 * TestPlatform, so edits have to come before both steps. loadStartWindow runs the start sequence
 * on that platform's context and gives back the main menu. The checks then compare widget
 * visibility and geometry with the message codes, state and call log that the platform recorded.
 */
#include "MainMenuWindow.h"
#include "OutroWindow.h"
#include "PictureButton.h"
#include "StartSequence.h"
#include "SubMenuWindow.h"
#include "TestPlatform.h"
#include "TestPublication.h"

#include <QApplication>
#include <QTest>

// Qt Test runs each private slot as a test, except a slot ending in _data, which supplies the rows
// for the slot it is named after. The class holds no fields, so no test depends on what another
// left behind.
class TestMainMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Counts from 1 to 10 show that many entries, with fractions cut off (3.9 shows 3). A count
    // outside that range is not clamped: 11 shows none rather than ten. Text that is not a number
    // also shows none.
    void entryCount_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("visible");
        QTest::newRow("4") << u"4"_qs << 4;
        QTest::newRow("10") << u"10"_qs << 10;
        QTest::newRow("1") << u"1"_qs << 1;
        QTest::newRow("3.9") << u"3.9"_qs << 3;
        QTest::newRow("0") << u"0"_qs << 0;
        QTest::newRow("11") << u"11"_qs << 0;
        QTest::newRow("-3") << u"-3"_qs << 0;
        QTest::newRow("text") << u"四"_qs << 0;
        QTest::newRow("empty") << QString() << 0;
    }

    void entryCount()
    {
        QFETCH(QString, count);
        QFETCH(int, visible);
        TestPublication publication;
        publication.setText(QStringLiteral("主目录/主目录数量"), count);
        // All ten pictures exist whatever the count, so an undecoded slot further down results
        // from the entry being hidden and not from a missing file. The number is padded to two
        // digits: n = 1 gives 主目录01-1.jpg.
        for (int n = 1; n <= 10; ++n)
            publication.addPicture(QStringLiteral("jpg/主目录%1-1.jpg").arg(n, 2, 10, QLatin1Char('0')), Qt::red);
        publication.writeStartSml();
        TestPlatform test(publication.path());

        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QVERIFY(mainMenu);
        QVERIFY(test.messages.messages.isEmpty());
        // Rendering the window makes the visible entries draw, and so decode, their pictures.
        // Without it the decoding check below would fail for them.
        mainMenu->grab();
        for (int n = 1; n <= 10; ++n) {
            QCOMPARE(mainMenu->entry(n)->isVisibleTo(mainMenu), n <= visible);
            // Every entry is placed whatever the count.
            QCOMPARE(mainMenu->entry(n)->geometry(), QRect(60, 10 + 50 * n, 290, 41));
            // Only what is drawn is decoded: a hidden entry's picture never is.
            QCOMPARE(mainMenu->entry(n)->normalSlot().isDecoded(), n <= visible);
        }
    }

    // An absent count element is reported, unlike the empty or unusable counts in entryCount,
    // which hide entries without a message.
    void missingCountIsReportedAndHidesAll()
    {
        TestPublication publication;
        publication.remove(QStringLiteral("主目录/主目录数量"));
        publication.writeStartSml();
        TestPlatform test(publication.path());
        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QCOMPARE(test.messages.codes(), QStringList{u"A018"_qs});
        for (int n = 1; n <= 10; ++n)
            QVERIFY(!mainMenu->entry(n)->isVisibleTo(mainMenu));
    }

    // With the placement elements gone, each missing value reports its own code and the buttons
    // keep their design geometry.
    void placementCodesInOrder()
    {
        TestPublication publication;
        publication.remove(QStringLiteral("主目录/在线服务"));
        publication.remove(QStringLiteral("主目录/主目录退出"));
        for (int n = 1; n <= 10; ++n)
            publication.remove(QStringLiteral("主目录/主目录%1").arg(n));
        publication.writeStartSml();
        TestPlatform test(publication.path());

        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QStringList expected{u"A008"_qs};
        // A018 is left out because the count element is still present. The run from A019 to A058
        // is 40 codes, four for each of the ten entries.
        for (int code = 9; code <= 58; ++code)
            if (code != 17 && code != 18)
                expected.append(QStringLiteral("A%1").arg(code, 3, 10, QLatin1Char('0')));
        // Comparing whole lists checks the order as well as the presence of the 49 codes.
        QCOMPARE(test.messages.codes(), expected);
        // Design places stay.
        QCOMPARE(mainMenu->findChild<PictureButton*>(u"在线服务按钮"_qs)->geometry(), QRect(550, 530, 120, 40));
        QCOMPARE(mainMenu->findChild<PictureButton*>(u"退出按钮"_qs)->geometry(), QRect(700, 520, 80, 60));
        QCOMPARE(mainMenu->entry(10)->geometry(), QRect(64, 528, 300, 40));
    }

    // Each row changes one attribute of the first entry, whose unchanged geometry is 60, 60, 290,
    // 41. Only a missing attribute yields a code; unparsable text silently becomes 0.
    void placeValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("fraction truncates") << u"左"_qs << u"100.9"_qs << QRect(100, 60, 290, 41) << QStringList();
        QTest::newRow("negative left kept") << u"左"_qs << u"-20"_qs << QRect(-20, 60, 290, 41) << QStringList();
        QTest::newRow("text gives 0") << u"顶"_qs << u"abc"_qs << QRect(60, 0, 290, 41) << QStringList();
        // The value does not fit in a 32-bit int; the expected width is the cap of 1 << 20, which
        // is 1048576.
        QTest::newRow("absurd width held by the platform")
            << u"宽"_qs << u"99999999999"_qs << QRect(60, 60, 1 << 20, 41) << QStringList();
        QTest::newRow("missing width keeps the design width")
            << u"宽"_qs << QString() << QRect(60, 60, 300, 41) << QStringList{u"A021"_qs};
    }

    void placeValues()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QRect, geometry);
        QFETCH(QStringList, codes);
        TestPublication publication;
        // A null value marks the row that removes the attribute. Testing isNull rather than
        // isEmpty keeps an empty but present value distinct from a missing one.
        if (value.isNull())
            publication.removeAttribute(QStringLiteral("主目录/主目录1"), name);
        else
            publication.setAttribute(QStringLiteral("主目录/主目录1"), name, value);
        publication.writeStartSml();
        TestPlatform test(publication.path());
        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QCOMPARE(test.messages.codes(), codes);
        QCOMPARE(mainMenu->entry(1)->geometry(), geometry);
    }

    // A missing work folder ends the layout after a single message, so later settings are not
    // applied: the intro type set here leaves introRunsProgram false.
    void missingWorkFolderStopsTheLayout()
    {
        TestPublication publication;
        publication.remove(QStringLiteral("片头/作品目录"));
        publication.setText(QStringLiteral("片头/片头类型"), QStringLiteral("3"));
        publication.writeStartSml();
        TestPlatform test(publication.path());
        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QCOMPARE(test.messages.codes(), QStringList{u"A001"_qs});
        QVERIFY(!test.state.introRunsProgram);
        for (int n = 1; n <= 10; ++n)
            QVERIFY(!mainMenu->entry(n)->isVisibleTo(mainMenu));
        // The log is read only after the first activation, since checking earlier could pass
        // before a program had the chance to start.
        QTRY_VERIFY(mainMenu->firstActivationDone());
        QVERIFY(test.log.only(u"runProgram"_qs).isEmpty());
    }

    // Pictures are assigned to all ten entries even though only two are shown.
    void picturesGoToAllTenEntries()
    {
        TestPublication publication;
        publication.setText(QStringLiteral("主目录/主目录数量"), QStringLiteral("2"));
        for (int n = 1; n <= 10; ++n) {
            publication.addPicture(QStringLiteral("jpg/主目录%1-1.jpg").arg(n, 2, 10, QLatin1Char('0')), Qt::red);
            publication.addPicture(QStringLiteral("jpg/主目录%1-2.jpg").arg(n, 2, 10, QLatin1Char('0')), Qt::green);
        }
        publication.addPicture(QStringLiteral("jpg/在线服务-1.jpg"), Qt::red);
        publication.addPicture(QStringLiteral("jpg/退出按钮-2.jpg"), Qt::green);
        // A corrupt picture draws nothing and says nothing.
        publication.writeRaw(QStringLiteral("jpg/退出按钮-1.jpg"), QByteArray("\xFF\xD8\xFF\xE0 broken", 11));
        publication.writeStartSml();
        TestPlatform test(publication.path());
        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QVERIFY(test.messages.messages.isEmpty());
        for (int n = 1; n <= 10; ++n) {
            QVERIFY(!mainMenu->entry(n)->normalPicture().isNull());
            QVERIFY(!mainMenu->entry(n)->hotPicture().isNull());
        }
        auto* exit = mainMenu->findChild<PictureButton*>(u"退出按钮"_qs);
        QVERIFY(exit->normalPicture().isNull());
        QVERIFY(!exit->hotPicture().isNull());
        // Only the -1 picture was added for this button, so its hot picture stays null.
        QVERIFY(mainMenu->findChild<PictureButton*>(u"在线服务按钮"_qs)->hotPicture().isNull());
    }

    void entryClickOpensItsSubMenu_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("number");
        QTest::newRow("1") << 1 << u"01"_qs;
        QTest::newRow("4") << 4 << u"04"_qs;
    }

    void entryClickOpensItsSubMenu()
    {
        QFETCH(int, entry);
        QFETCH(QString, number);
        TestPublication publication;
        // For entry 1 this is jpg/01-01-1.jpg, the normal picture of the first sub-menu entry,
        // which the last check uses to see that the chosen number reached the sub-menu.
        publication.addPicture(u"jpg/"_qs + number + u"-01-1.jpg"_qs, Qt::red);
        publication.writeStartSml();
        TestPlatform test(publication.path());
        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QTRY_VERIFY(mainMenu->firstActivationDone());

        QTest::mouseClick(mainMenu->entry(entry), Qt::LeftButton);
        QCOMPARE(test.state.currentMainNo, number);
        QVERIFY(!mainMenu->isVisible());
        auto* subMenu = liveWindow<SubMenuWindow>();
        QVERIFY(subMenu);
        QVERIFY(subMenu->isVisible());
        // The sub-menu is a child of the hidden main menu, so destroying the main menu destroys it
        // too.
        QCOMPARE(subMenu->parentWidget(), mainMenu);
        QVERIFY(!subMenu->entry(1)->normalPicture().isNull());
    }

    void hiddenEntryCannotBeChosen()
    {
        TestPublication publication;
        publication.setText(QStringLiteral("主目录/主目录数量"), QStringLiteral("2"));
        publication.writeStartSml();
        TestPlatform test(publication.path());
        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        // A click where the hidden entry lies reaches the window, not the entry.
        QTest::mouseClick(mainMenu, Qt::LeftButton, {}, mainMenu->entry(3)->geometry().center());
        QVERIFY(test.state.currentMainNo.isEmpty());
        QVERIFY(mainMenu->isVisible());
    }

    // The publication and the platform settings name different addresses, so the logged link shows
    // that the settings decide.
    void onlineServiceOpensTheDesignAddress()
    {
        TestPublication publication;
        publication.setText(QStringLiteral("主目录/在线服务"), QStringLiteral("https://elsewhere.example/"));
        publication.writeStartSml();
        TestPlatform test(publication.path());
        test.platform.settings.serviceLink = QStringLiteral("https://service.example/help");
        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QTest::mouseClick(mainMenu->findChild<PictureButton*>(u"在线服务按钮"_qs), Qt::LeftButton);
        QCOMPARE(test.log.only(u"openLink"_qs), QStringList{u"openLink https://service.example/help"_qs});
        QVERIFY(mainMenu->isVisible());
    }

    // Leaving goes through the outro: it opens as a parentless window while the main menu stays
    // visible, and the process has not ended yet.
    void exitLoadsTheOutroOverTheMainMenu()
    {
        TestPublication publication;
        publication.writeStartSml();
        TestPlatform test(publication.path());
        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QTest::mouseClick(mainMenu->findChild<PictureButton*>(u"退出按钮"_qs), Qt::LeftButton);
        auto* outro = liveWindow<OutroWindow>();
        QVERIFY(outro);
        QVERIFY(outro->isVisible());
        QVERIFY(!outro->parentWidget());
        QVERIFY(mainMenu->isVisible());
        QVERIFY(!test.process.hasEnded());
    }
};

// Supplies main with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMainMenu)
#include "test_main_menu.moc"
