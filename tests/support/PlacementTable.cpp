/*
 * Checks that a window takes its controls' places from the publication. writeAll or writeRow gives
 * the elements their places, the test opens the window, and misplaced compares the real geometry
 * with the expected one. Both sides compute a place from the row index with filePlace, so nothing
 * has to be stored in between. codesFrom stands apart and builds lists of expected error codes.
 */
#include "PlacementTable.h"

#include "TestPublication.h"

#include <QTest>
#include <QWidget>

PlacementTable::PlacementTable(QList<Placement> rows) : m_rows(std::move(rows)) {}

int PlacementTable::rowOf(const QString& node) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row).node == node)
            return row;
    return -1;
}

// Row 2 gets left 103, top 5, width 403 and height 303. The ranges stay apart for up to 98 rows;
// row 98 would have top 101, which is the left of row 0.
QRect PlacementTable::filePlace(int row)
{
    // Ranges no design value falls in, and that never meet each other.
    return QRect(101 + row, 3 + row, 401 + row, 301 + row);
}

void PlacementTable::writeAll(TestPublication& publication) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        const QRect place = filePlace(row);
        const QString& node = m_rows.at(row).node;
        publication.setAttribute(node, QStringLiteral("左"), QString::number(place.left()));
        publication.setAttribute(node, QStringLiteral("顶"), QString::number(place.top()));
        publication.setAttribute(node, QStringLiteral("宽"), QString::number(place.width()));
        publication.setAttribute(node, QStringLiteral("高"), QString::number(place.height()));
    }
}

void PlacementTable::writeRow(TestPublication& publication, int row, bool present) const
{
    // These edits change the document in memory only, so the publication still has to write or
    // load start.sml before a window can see them.
    writeAll(publication);
    if (!present)
        publication.remove(at(row).node);
}

void PlacementTable::addDataRows() const
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("present");
    for (int row = 0; row < m_rows.size(); ++row) {
        const Placement& placement = m_rows.at(row);
        QTest::addRow("%s from %s", qPrintable(placement.control), qPrintable(placement.node)) << row << true;
        QTest::addRow("%s without %s", qPrintable(placement.control), qPrintable(placement.node)) << row << false;
    }
}

QStringList PlacementTable::misplaced(const QWidget* window, int missingRow) const
{
    QStringList wrong;
    for (int row = 0; row < m_rows.size(); ++row) {
        const Placement& placement = m_rows.at(row);
        const auto* control = window->findChild<const QWidget*>(placement.control);
        // A control whose element was removed must fall back to its design place, while the others
        // keep following the file. With missingRow 1, row 0 is still expected at 101,3 with size
        // 401x301; -1 equals no row, so all follow the file.
        const QRect expected = row == missingRow ? placement.design : filePlace(row);
        if (!control)
            wrong.append(placement.control + u" missing");
        else if (control->geometry() != expected)
            wrong.append(QStringLiteral("%1 at %2,%3 %4x%5")
                             .arg(placement.control)
                             .arg(control->x())
                             .arg(control->y())
                             .arg(control->width())
                             .arg(control->height()));
    }
    return wrong;
}

QStringList codesFrom(const QString& first)
{
    // The number is the last three digits; "E0901" is no start of a run.
    const QString prefix = first.left(first.size() - 3);
    // For "A019" the prefix is "A" and the number 19; padding to three digits restores the zero,
    // giving "A019" to "A022". The number may be 996 at most if all four codes are to keep three
    // digits.
    const int number = first.right(3).toInt();
    QStringList codes;
    for (int n = number; n < number + 4; ++n)
        codes.append(prefix + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')));
    return codes;
}
