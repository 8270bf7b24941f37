/*
 * Opens the sub menu window on publications built for the test and checks its entries, message
 * codes, buttons and background. A test first edits its TestPublication, then builds the fixture
 * on it, may still change fixture.test.state, and then calls open(). Clicks are sent to real
 * buttons, and their effect is read from the shared state, the platform log and the windows still
 * alive.
 */
#include "ColourPictures.h"
#include "ContentWindow.h"
#include "OutroWindow.h"
#include "PictureButton.h"
#include "SubMenuFixture.h"
#include "SubMenuWindow.h"
#include "TestPlatform.h"
#include "TestPublication.h"

#include <QApplication>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

namespace {

using Fixture = SubMenuFixture;

} // namespace

// Qt Test runs the private slots in order and calls a slot X once for each row that X_data adds. A
// failing QVERIFY or QCOMPARE returns from the slot at once, so later checks may rely on earlier
// ones.
class TestSubMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entryCount_data()
    {
        QTest::addColumn<QString>("mainNo");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("visible");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("02 has 3") << u"02"_qs << u"3"_qs << 3 << QStringList();
        QTest::newRow("05 has 7") << u"05"_qs << u"7"_qs << 7 << QStringList();
        QTest::newRow("10 entries") << u"02"_qs << u"10"_qs << 10 << QStringList();
        // A fraction is cut, not rounded: 2.9 shows two entries.
        QTest::newRow("2.9") << u"02"_qs << u"2.9"_qs << 2 << QStringList();
        QTest::newRow("0") << u"02"_qs << u"0"_qs << 0 << QStringList();
        // A count above the ten entries shows none of them instead of being capped at ten, and
        // raises no code.
        QTest::newRow("11") << u"02"_qs << u"11"_qs << 0 << QStringList();
        QTest::newRow("-1") << u"02"_qs << u"-1"_qs << 0 << QStringList();
        // The null string marks an absent attribute. This is the one row that expects a code.
        QTest::newRow("missing") << u"02"_qs << QString() << 0 << QStringList{u"E045"_qs};
    }

    void entryCount()
    {
        QFETCH(QString, mainNo);
        QFETCH(QString, count);
        QFETCH(int, visible);
        QFETCH(QStringList, codes);
        TestPublication publication;
        const QString attribute = u"主目录"_qs + mainNo;
        // Tests for null, not empty, so that a row could still write an empty count as a value.
        if (count.isNull())
            publication.removeAttribute(QStringLiteral("子目录/子目录数量"), attribute);
        else
            publication.setAttribute(QStringLiteral("子目录/子目录数量"), attribute, count);
        publication.setText(QStringLiteral("内容页/运行扩展名"), QStringLiteral("mp4"));
        // Pictures are made for all ten entries, 02-01-1.jpg to 02-10-1.jpg for main entry 02,
        // because the loop below expects a picture even on hidden entries.
        for (int n = 1; n <= 10; ++n)
            publication.addPicture(QStringLiteral("jpg/%1-%2-1.jpg").arg(mainNo).arg(n, 2, 10, QLatin1Char('0')),
                                   Qt::red);
        Fixture fixture(publication, mainNo);
        SubMenuWindow* subMenu = fixture.open();
        QVERIFY(subMenu);
        QCOMPARE(fixture.test.messages.codes(), codes);
        for (int n = 1; n <= 10; ++n) {
            // isVisibleTo tells whether the entry would show along with the window. With a count
            // of 3, entries 1 to 3 must answer true and 4 to 10 false.
            QCOMPARE(subMenu->entry(n)->isVisibleTo(subMenu), n <= visible);
            QVERIFY(!subMenu->entry(n)->normalPicture().isNull());
        }
        // The content page settings are read whatever the count.
        QCOMPARE(fixture.test.state.runExtension, u"mp4"_qs);
        QCOMPARE(fixture.test.state.useContentPage, u"1"_qs);
    }

    void codesInOrder()
    {
        TestPublication publication;
        publication.remove(QStringLiteral("子目录"));
        publication.remove(QStringLiteral("内容页/运行扩展名"));
        publication.remove(QStringLiteral("内容页/使用内容页"));
        Fixture fixture(publication);
        // Set before open() so that the last check can show that a missing setting leaves the
        // earlier value alone.
        fixture.test.state.runExtension = QStringLiteral("kept");
        SubMenuWindow* subMenu = fixture.open();
        QStringList expected;
        // A019 to A058 are 40 codes, four for each of the ten entries. Entry 3 thus starts at 19 +
        // 2 * 4 = 27, the code the next test gets for its missing left.
        for (int code = 19; code <= 58; ++code)
            expected.append(QStringLiteral("A%1").arg(code, 3, 10, QLatin1Char('0')));
        const QStringList shared{u"E042"_qs, u"E043"_qs, u"E044"_qs, u"E045"_qs};
        expected << shared << shared << u"E045"_qs << u"E079"_qs << u"Y003"_qs;
        QCOMPARE(fixture.test.messages.codes(), expected);
        // With nothing to read, the geometry is the built-in one.
        QCOMPARE(subMenu->entry(3)->geometry(), QRect(46, 175, 554, 45));
        QCOMPARE(subMenu->findChild<PictureButton*>(u"子目录退出按钮"_qs)->geometry(), QRect(685, 535, 115, 39));
        QCOMPARE(fixture.test.state.runExtension, u"kept"_qs);
    }

    void oneMissingLeftKeepsTheRestFromTheFile()
    {
        TestPublication publication;
        publication.removeAttribute(QStringLiteral("子目录/子目录3"), QStringLiteral("左"));
        Fixture fixture(publication);
        SubMenuWindow* subMenu = fixture.open();
        QCOMPARE(fixture.test.messages.codes(), QStringList{u"A027"_qs});
        // Just the left, 46, is the built-in value here; 170, 500 and 40 come from the file and
        // differ from the built-in 175, 554 and 45.
        QCOMPARE(subMenu->entry(3)->geometry(), QRect(46, 170, 500, 40));
    }

    void returnButtonFollowsTheMainMenu_data()
    {
        QTest::addColumn<QString>("useMainMenu");
        QTest::addColumn<bool>("visible");
        QTest::newRow("1") << u"1"_qs << true;
        QTest::newRow("0") << u"0"_qs << false;
        QTest::newRow("empty") << QString() << false;
    }

    void returnButtonFollowsTheMainMenu()
    {
        QFETCH(QString, useMainMenu);
        QFETCH(bool, visible);
        TestPublication publication;
        Fixture fixture(publication);
        fixture.test.state.useMainMenu = useMainMenu;
        SubMenuWindow* subMenu = fixture.open();
        QCOMPARE(subMenu->findChild<PictureButton*>(u"子目录返回按钮"_qs)->isVisibleTo(subMenu), visible);
        QVERIFY(subMenu->findChild<PictureButton*>(u"子目录退出按钮"_qs)->isVisibleTo(subMenu));
    }

    void entryOpensTheContentPage()
    {
        TestPublication publication;
        Fixture fixture(publication);
        // The QPointer turns null when the window is deleted, which lets the test wait for that.
        QPointer<SubMenuWindow> subMenu = fixture.open();
        QTest::mouseClick(subMenu->entry(2), Qt::LeftButton);
        QCOMPARE(fixture.test.state.currentSubNo, u"02"_qs);
        // Must be checked before the wait below: the click merely marks the window, and the
        // deletion follows once the event loop runs.
        QVERIFY(subMenu->isBeingDestroyed());
        QTRY_VERIFY(!subMenu);
        auto* content = liveWindow<ContentWindow>();
        QVERIFY(content && content->isVisible());
        // The content window hangs on the main menu, so it outlives the sub menu that opened it.
        QCOMPARE(content->parentWidget(), fixture.mainMenu);
    }

    void entryOpensItsOwnFileWithoutContentPage_data()
    {
        QTest::addColumn<QString>("useContentPage");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("opened");
        QTest::newRow("0") << u"0"_qs << u"avi"_qs << u"avi/02-04-1.avi"_qs;
        QTest::newRow("empty") << QString() << u"exe"_qs << u"avi/02-04-1.exe"_qs;
        // The value 2 opens the file just as 0 and an empty setting do. The dot stays even when no
        // extension follows it.
        QTest::newRow("empty extension") << u"2"_qs << QString() << u"avi/02-04-1."_qs;
        // Appended to avi/02-04-1. this extension would climb out of avi, so nothing may be
        // opened.
        QTest::newRow("extension leaving the folder is refused") << u"0"_qs << u"/../../x"_qs << QString();
    }

    void entryOpensItsOwnFileWithoutContentPage()
    {
        QFETCH(QString, useContentPage);
        QFETCH(QString, extension);
        QFETCH(QString, opened);
        TestPublication publication;
        publication.setText(QStringLiteral("内容页/使用内容页"), useContentPage);
        publication.setText(QStringLiteral("内容页/运行扩展名"), extension);
        Fixture fixture(publication);
        SubMenuWindow* subMenu = fixture.open();
        QTest::mouseClick(subMenu->entry(4), Qt::LeftButton);
        QCOMPARE(fixture.test.state.currentSubNo, u"04"_qs);
        const QStringList expected = opened.isEmpty() ? QStringList() : QStringList{u"shellOpen "_qs + opened};
        QCOMPARE(fixture.test.log.only(u"shellOpen"_qs), expected);
        // Unlike the way to the content page, opening a file leaves the sub menu in place.
        QVERIFY(subMenu->isVisible() && !subMenu->isBeingDestroyed());
        QVERIFY(!liveWindow<ContentWindow>());
    }

    void returnShowsTheMainMenuAgain()
    {
        TestPublication publication;
        Fixture fixture(publication);
        QPointer<SubMenuWindow> subMenu = fixture.open();
        QTest::mouseClick(subMenu->findChild<PictureButton*>(u"子目录返回按钮"_qs), Qt::LeftButton);
        QVERIFY(fixture.mainMenu->isVisible());
        QTRY_VERIFY(!subMenu);
    }

    void exitLeadsToTheOutro()
    {
        TestPublication publication;
        Fixture fixture(publication);
        QPointer<SubMenuWindow> subMenu = fixture.open();
        QTest::mouseClick(subMenu->findChild<PictureButton*>(u"子目录退出按钮"_qs), Qt::LeftButton);
        QVERIFY(!fixture.mainMenu->isVisible());
        QTRY_VERIFY(!subMenu);
        auto* outro = liveWindow<OutroWindow>();
        // The outro has no parent, so it does not depend on the main menu, which is hidden by now.
        QVERIFY(outro && outro->isVisible() && !outro->parentWidget());
    }

    // A background that is a link: one staying inside the publication is shown, one leading out of it is not.
    void linkedBackground_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("shown");
        QTest::newRow("inside") << u"主目录底图.bmp"_qs << true;
        QTest::newRow("outside, absolute") << u"<outside>/bmp/x.bmp"_qs << false;
        QTest::newRow("outside, relative") << u"../../<outside name>/bmp/x.bmp"_qs << false;
    }

    void linkedBackground()
    {
        QFETCH(QString, target);
        QFETCH(bool, shown);
        TestPublication outside;
        // Made for its side effect of writing the picture. Since x.bmp really exists, an empty
        // background cannot be blamed on a dangling link.
        const ColourPictures outsidePicture(outside, {u"bmp/x.bmp"_qs});
        TestPublication publication;
        const ColourPictures insidePicture(publication, {u"bmp/主目录底图.bmp"_qs});
        // The temporary folder is known only at run time, so the rows carry placeholders. The
        // inside row has none and passes unchanged.
        target.replace(u"<outside>"_qs, outside.path());
        target.replace(u"<outside name>"_qs, QFileInfo(outside.path()).fileName());
        // A relative target is resolved from the link's own folder, bmp: two steps up lead to the
        // parent of the publication, so that row needs both publications to lie side by side.
        // symlink fails if the link's path is already taken.
        QCOMPARE(::symlink(QFile::encodeName(target).constData(),
                           QFile::encodeName(publication.file(u"bmp/子目录底图.bmp"_qs)).constData()),
                 0);
        SubMenuFixture fixture(publication);
        SubMenuWindow* subMenu = fixture.open();
        QVERIFY(subMenu);
        QCOMPARE(!subMenu->backgroundSlot().pixmap().isNull(), shown);
    }
};

// Supplies main() with an application object, which widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSubMenu)
#include "test_sub_menu.moc"
