#pragma once

#include "ColourPictures.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// One picture a window gives itself or one of its picture buttons.
struct PictureUse {
    QString file;    // below the publication, e.g. "jpg/退出按钮-1.jpg"; empty: the role keeps no picture
    QString control; // the picture button's name; empty for the window's background
    QString role;    // "normal", "hot", "checked" or "background"
};

// The pictures of one window, with files of similar names that no control may show.
class PictureTable {
public:
    PictureTable(QList<PictureUse> rows, QStringList decoys);

    const PictureUse& at(int row) const { return m_rows.at(row); }

    // One _data row per use, "<control> <role>", with the column row (int).
    void addDataRows() const;
    // Writes every file of the table and every decoy, each in a colour of its own.
    ColourPictures writeAll(const TestPublication& publication) const;
    // The file whose picture the window shows in the row's control and role, empty for none.
    QString shownFile(const QWidget* window, const ColourPictures& pictures, int row) const;

private:
    QList<PictureUse> m_rows;
    QStringList m_decoys;
};
