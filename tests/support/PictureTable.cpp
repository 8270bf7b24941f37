/*
 * Supports data-driven tests of the pictures a window shows. addDataRows hands the test row
 * numbers, writeAll puts the files on disk and returns the ColourPictures that knows them, and
 * shownFile uses that object to turn a picture found in the window back into a file name to
 * compare with the row's.
 */
#include "PictureTable.h"

#include "DesignWindow.h"
#include "PictureButton.h"

#include <QTest>

PictureTable::PictureTable(QList<PictureUse> rows, QStringList decoys)
    : m_rows(std::move(rows)), m_decoys(std::move(decoys))
{
}

void PictureTable::addDataRows() const
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < m_rows.size(); ++row) {
        const PictureUse& use = m_rows.at(row);
        // The row carries only its index as data; the test gets the rest through at(). An empty
        // control gives a name such as "window background".
        QTest::addRow("%s %s", qPrintable(use.control.isEmpty() ? u"window"_qs : use.control), qPrintable(use.role))
            << row;
    }
}

ColourPictures PictureTable::writeAll(const TestPublication& publication) const
{
    QStringList files = m_decoys;
    for (const PictureUse& use : m_rows)
        if (!use.file.isEmpty())
            files.append(use.file);
    return ColourPictures(publication, files);
}

QString PictureTable::shownFile(const QWidget* window, const ColourPictures& pictures, int row) const
{
    // A wrong window class, a missing button or an unknown role comes back as a message instead of
    // a file name, so the test's comparison fails and prints the reason.
    const PictureUse& use = m_rows.at(row);
    if (use.role == u"background") {
        const auto* designWindow = qobject_cast<const DesignWindow*>(window);
        return designWindow ? pictures.fileOf(designWindow->backgroundPicture()) : u"no design window"_qs;
    }
    const auto* button = window->findChild<const PictureButton*>(use.control);
    if (!button)
        return u"no picture button "_qs + use.control;
    if (use.role == u"normal")
        return pictures.fileOf(button->normalPicture());
    if (use.role == u"hot")
        return pictures.fileOf(button->hotPicture());
    if (use.role == u"checked")
        return pictures.fileOf(button->checkedPicture());
    return u"no role "_qs + use.role;
}
