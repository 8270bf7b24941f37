/*
 * Checks the main menu as the program's start brings it up: the places of its controls, their
 * pictures, and the codes reported on the way there. Unlike a test of a single window, each one
 * writes start.sml and goes through loadStartWindow, so the codes of the whole start are counted.
 * Placement and pictures are driven by tables whose row numbers the data functions pass on to the
 * tests. The code order test removes several nodes at once and waits until the first screen has
 * been activated before it compares.
 */
#include "IntroWindow.h"
#include "MainMenuWindow.h"
#include "PictureTable.h"
#include "PlacementTable.h"
#include "StartSequence.h"
#include "SubMenuWindow.h"
#include "TestPlatform.h"
#include "TestPublication.h"

#include <QTest>
#include <QTimer>

namespace {

const PlacementTable& placementTable()
{
    static const PlacementTable table = [] {
        // The online service button reports one code of its own, A008, ahead of the run that
        // starts at A009.
        QList<Placement> rows{
            {u"主目录/在线服务"_qs, u"在线服务按钮"_qs, QRect(550, 530, 120, 40),
             QStringList{u"A008"_qs} + codesFrom(u"A009"_qs)},
            {u"主目录/主目录退出"_qs, u"退出按钮"_qs, QRect(700, 520, 80, 60), codesFrom(u"A013"_qs)},
        };
        // The tops are listed because the spacing is uneven: 51 pixels down to the ninth entry at
        // 472, then 56 to the tenth at 528.
        const int tops[] = {64, 115, 166, 217, 268, 319, 370, 421, 472, 528};
        for (int n = 1; n <= 10; ++n) {
            const QString name = u"主目录"_qs + QString::number(n);
            // n = 4 gives top 217 and codes from A031; n = 10 gives top 528 and codes from A055.
            rows.append({u"主目录/"_qs + name, name, QRect(64, tops[n - 1], 300, 40),
                         codesFrom(QStringLiteral("A%1").arg(19 + 4 * (n - 1), 3, 10, QLatin1Char('0')))});
        }
        return PlacementTable(rows);
    }();
    return table;
}

const PictureTable& pictureTable()
{
    static const PictureTable table = [] {
        QList<PictureUse> rows{{u"bmp/主目录底图.bmp"_qs, QString(), u"background"_qs}};
        for (int n = 1; n <= 10; ++n) {
            // The file name pads the entry number to two digits and the control name does not:
            // control 主目录1 shows jpg/主目录01-1.jpg.
            const QString file = QStringLiteral("jpg/主目录%1-").arg(n, 2, 10, QLatin1Char('0'));
            const QString control = u"主目录"_qs + QString::number(n);
            rows.append({file + u"1.jpg", control, u"normal"_qs});
            rows.append({file + u"2.jpg", control, u"hot"_qs});
        }
        rows.append({u"jpg/在线服务-1.jpg"_qs, u"在线服务按钮"_qs, u"normal"_qs});
        rows.append({u"jpg/在线服务-2.jpg"_qs, u"在线服务按钮"_qs, u"hot"_qs});
        rows.append({u"jpg/退出按钮-1.jpg"_qs, u"退出按钮"_qs, u"normal"_qs});
        rows.append({u"jpg/退出按钮-2.jpg"_qs, u"退出按钮"_qs, u"hot"_qs});
        // Names a careless loader could reach for: the control's name, an entry number without its zero,
        // another screen's files.
        const QStringList decoys{u"jpg/在线服务按钮-1.jpg"_qs,  u"jpg/在线服务按钮-2.jpg"_qs, u"jpg/主目录1-1.jpg"_qs,
                                 u"jpg/主目录1-2.jpg"_qs,       u"jpg/01-01-1.jpg"_qs,        u"bmp/子目录底图.bmp"_qs,
                                 u"jpg/子目录退出按钮-1.jpg"_qs};
        return PictureTable(rows, decoys);
    }();
    return table;
}

// Waits until the first screen, main menu or sub-menu, has run its first activation.
bool firstScreenActivated(MainMenuWindow* mainMenu)
{
    // Either screen can come first, so both are polled while events keep running. The sub-menu is
    // looked up anew on each try because it may not exist yet; on timeout the result is false.
    return QTest::qWaitFor([mainMenu] {
        if (mainMenu->isVisible())
            return mainMenu->firstActivationDone();
        auto* subMenu = liveWindow<SubMenuWindow>();
        return subMenu && subMenu->firstActivationDone();
    });
}

} // namespace

class TestFidelityMainMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placement_data() { placementTable().addDataRows(); }

    void placement()
    {
        QFETCH(int, row);
        QFETCH(bool, present);
        const Placement& placement = placementTable().at(row);
        // Without this difference, a control left at its design place would pass as one placed by
        // the file.
        QVERIFY(PlacementTable::filePlace(row) != placement.design);
        TestPublication publication;
        placementTable().writeRow(publication, row, present);
        // The row must be changed before start.sml is written, since the start reads the
        // publication from its path.
        publication.writeStartSml();
        TestPlatform test(publication.path());

        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QVERIFY(mainMenu);
        // A complete publication must bring no message at all, so this also catches codes from the
        // other steps of the start.
        QCOMPARE(test.messages.codes(), present ? QStringList() : placement.codes);
        QCOMPARE(test.messages.messages.size(), test.messages.codes().size());
        QCOMPARE(placementTable().misplaced(mainMenu, present ? -1 : row), QStringList());
    }

    void pictures_data() { pictureTable().addDataRows(); }

    void pictures()
    {
        QFETCH(int, row);
        TestPublication publication;
        const ColourPictures colours = pictureTable().writeAll(publication);
        publication.writeStartSml();
        TestPlatform test(publication.path());

        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QVERIFY(mainMenu);
        // The expected file is empty or a name from the table; a decoy's name coming back means
        // that the wrong spelling was loaded.
        QCOMPARE(pictureTable().shownFile(mainMenu, colours, row), pictureTable().at(row).file);
    }

    // The start's own codes after the layout step's, each once, in the order of the steps.
    void startCodeOrder_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("introType");
        QTest::addColumn<QStringList>("codes");
        // A002 and X004 both belong to the missing 片头类型, the only node that this row and the next
        // have in common.
        QTest::newRow("片头类型, 正文 and 使用主目录 missing")
            << QStringList{u"片头/片头类型"_qs, u"内容页/正文"_qs, u"主目录/使用主目录"_qs} << QString()
            << QStringList{u"A002"_qs, u"X001"_qs, u"X001"_qs, u"X004"_qs, u"X003"_qs};
        // With no kind known, A003 and A004+ come once each, from the layout step alone. The two
        // rows below set kind 1, and there the intro adds its own report.
        QTest::newRow("片头类型, 片头关闭时间 and 片头窗口类型 missing")
            << QStringList{u"片头/片头类型"_qs, u"片头/片头关闭时间"_qs, u"片头/片头窗口类型"_qs} << QString()
            << QStringList{u"A002"_qs, u"A003"_qs, u"A004+"_qs, u"X004"_qs};
        // The layout step and the intro report the same missing node with codes of their own.
        QTest::newRow("片头窗口类型 missing under a picture intro")
            << QStringList{u"片头/片头窗口类型"_qs} << u"1"_qs << QStringList{u"A004+"_qs, u"A004++"_qs};
        // Here both steps use the same code, so A003 is expected twice and a single one would mean
        // that one of the steps kept silent.
        QTest::newRow("片头关闭时间 missing under a picture intro")
            << QStringList{u"片头/片头关闭时间"_qs} << u"1"_qs << QStringList{u"A003"_qs, u"A003"_qs};
    }

    void startCodeOrder()
    {
        QFETCH(QStringList, removed);
        QFETCH(QString, introType);
        QFETCH(QStringList, codes);
        TestPublication publication;
        for (const QString& node : removed)
            publication.remove(node);
        // An empty introType leaves the node as the removals left it, so 片头类型 stays missing in the
        // first two rows.
        if (!introType.isEmpty())
            publication.setText(QStringLiteral("片头/片头类型"), introType);
        publication.writeStartSml();
        TestPlatform test(publication.path());
        // An intro without a close time waits for a click.
        QTimer closer;
        // The timer repeats and looks for a live intro each time, since the intro appears at a
        // moment the test does not control.
        connect(&closer, &QTimer::timeout, [] {
            if (auto* intro = liveWindow<IntroWindow>())
                intro->close();
        });
        // Started before the load, so that it can already fire if events are processed while the
        // start is running.
        closer.start(20);

        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QVERIFY(mainMenu);
        // Some codes may come as late as the first activation, so comparing right after the load
        // could miss the end of the list.
        QVERIFY(firstScreenActivated(mainMenu));
        QCOMPARE(test.messages.codes(), codes);
        QCOMPARE(test.messages.messages.size(), codes.size());
    }
};

QTEST_MAIN(TestFidelityMainMenu)
#include "test_fidelity_main_menu.moc"
