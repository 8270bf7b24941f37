#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;
class TestPublication;

// One control a window places from the "左", "顶", "宽" and "高" of a start.sml element.
struct Placement {
    QString node;      // below the common element, e.g. "子目录/子目录返回"
    QString control;   // the control's name
    QRect design;      // where the design puts it
    QStringList codes; // what a missing element reports, in order
};

// The placements of one window. Each element gets a place of its own, unlike every other element's and
// every design place, so a control placed from the wrong element or a swapped attribute shows.
class PlacementTable {
public:
    explicit PlacementTable(QList<Placement> rows);

    const Placement& at(int row) const { return m_rows.at(row); }
    // The row of the element, -1 when the table has none.
    int rowOf(const QString& node) const;

    // The place the file gives the element of row; tests check that it is not the design place.
    static QRect filePlace(int row);
    // Gives every element of the table its own place in the publication.
    void writeAll(TestPublication& publication) const;
    // The publication of one _data row: every element at its own place, the row's element removed unless present.
    void writeRow(TestPublication& publication, int row, bool present) const;
    // Two _data rows per placement, "<control> from <node>" and "<control> without <node>", with the columns
    // row (int) and present (bool).
    void addDataRows() const;
    // Every control of the window not where it should be with the element of missingRow removed (-1: none).
    QStringList misplaced(const QWidget* window, int missingRow) const;

private:
    QList<Placement> m_rows;
};

// Four codes of a missing element counted on from first: "A019" gives "A019" ... "A022".
QStringList codesFrom(const QString& first);
