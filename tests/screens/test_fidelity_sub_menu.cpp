/*
 * Checks the sub-menu against its design: the place of each entry and button, the picture each
 * shows, and the codes reported when a node is missing. Two tables hold the expectations, and the
 * data functions hand their row numbers to the tests. Each test prepares a publication, builds the
 * fixture on it and opens the sub-menu, in that order. The picture test opens main entry 03,
 * because the entries' file names start with that number.
 */
#include "PictureTable.h"
#include "PlacementTable.h"
#include "SubMenuFixture.h"

#include <QTest>

namespace {

const PlacementTable& placementTable()
{
    static const PlacementTable table = [] {
        QList<Placement> rows;
        for (int n = 1; n <= 10; ++n) {
            const QString name = u"子目录"_qs + QString::number(n);
            // The entries follow each other without gaps: n = 10 gives top 490 and ends at 535,
            // where the two buttons begin. Its codes start at A055.
            rows.append({u"子目录/"_qs + name, name, QRect(46, 85 + 45 * (n - 1), 554, 45),
                         codesFrom(QStringLiteral("A%1").arg(19 + 4 * (n - 1), 3, 10, QLatin1Char('0')))});
        }
        // Both buttons report the same codes: only their places tell them apart.
        rows.append({u"子目录/子目录返回"_qs, u"子目录返回按钮"_qs, QRect(600, 535, 85, 39), codesFrom(u"E042"_qs)});
        rows.append({u"子目录/子目录退出"_qs, u"子目录退出按钮"_qs, QRect(685, 535, 115, 39), codesFrom(u"E042"_qs)});
        return PlacementTable(rows);
    }();
    return table;
}

// The sub-menu of main entry 03.
const PictureTable& pictureTable()
{
    static const PictureTable table = [] {
        QList<PictureUse> rows{
            {u"bmp/子目录底图.bmp"_qs, QString(), u"background"_qs},
            {u"jpg/子目录退出按钮-1.jpg"_qs, u"子目录退出按钮"_qs, u"normal"_qs},
            {u"jpg/子目录退出按钮-2.jpg"_qs, u"子目录退出按钮"_qs, u"hot"_qs},
            {u"jpg/子目录返回按钮-1.jpg"_qs, u"子目录返回按钮"_qs, u"normal"_qs},
            {u"jpg/子目录返回按钮-2.jpg"_qs, u"子目录返回按钮"_qs, u"hot"_qs},
        };
        for (int n = 1; n <= 10; ++n) {
            // Both numbers are padded to two digits, so the first entry shows jpg/03-01-1.jpg and
            // the tenth jpg/03-10-1.jpg. The decoys hold the spellings with either zero left out.
            const QString file = QStringLiteral("jpg/03-%1-").arg(n, 2, 10, QLatin1Char('0'));
            const QString control = u"子目录"_qs + QString::number(n);
            rows.append({file + u"1.jpg", control, u"normal"_qs});
            rows.append({file + u"2.jpg", control, u"hot"_qs});
        }
        // Other main entries' pictures lie in the same folder; so do the main menu's.
        const QStringList decoys{u"jpg/02-01-1.jpg"_qs,    u"jpg/02-01-2.jpg"_qs,   u"jpg/01-10-1.jpg"_qs,
                                 u"jpg/3-01-1.jpg"_qs,     u"jpg/03-1-1.jpg"_qs,    u"jpg/主目录03-1.jpg"_qs,
                                 u"jpg/退出按钮-1.jpg"_qs, u"bmp/主目录底图.bmp"_qs};
        return PictureTable(rows, decoys);
    }();
    return table;
}

} // namespace

class TestFidelitySubMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placement_data() { placementTable().addDataRows(); }

    void placement()
    {
        QFETCH(int, row);
        QFETCH(bool, present);
        const Placement& placement = placementTable().at(row);
        // A file place equal to the design's would let a sub-menu that ignores start.sml pass.
        QVERIFY(PlacementTable::filePlace(row) != placement.design);
        TestPublication publication;
        placementTable().writeRow(publication, row, present);
        SubMenuFixture fixture(publication);

        SubMenuWindow* subMenu = fixture.open();
        QVERIFY(subMenu);
        QCOMPARE(fixture.test.messages.codes(), present ? QStringList() : placement.codes);
        // Catches messages without a code, which the comparison of codes cannot see.
        QCOMPARE(fixture.test.messages.messages.size(), fixture.test.messages.codes().size());
        // When a node is missing, its row is named so that the table knows which control got no
        // place from the file; the others must still follow theirs.
        QCOMPARE(placementTable().misplaced(subMenu, present ? -1 : row), QStringList());
    }

    void pictures_data() { pictureTable().addDataRows(); }

    void pictures()
    {
        QFETCH(int, row);
        TestPublication publication;
        // Every picture is on disk for every row, including those of other main entries, so a
        // mix-up shows as another file's name.
        const ColourPictures colours = pictureTable().writeAll(publication);
        // The entry number has to match the 03 in the table's file names; another one would make
        // the entries look for different files.
        SubMenuFixture fixture(publication, QStringLiteral("03"));

        SubMenuWindow* subMenu = fixture.open();
        QVERIFY(subMenu);
        QCOMPARE(pictureTable().shownFile(subMenu, colours, row), pictureTable().at(row).file);
    }
};

QTEST_MAIN(TestFidelitySubMenu)
#include "test_fidelity_sub_menu.moc"
