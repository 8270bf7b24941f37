#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

class TestPublication;

// Resource pictures of one solid colour each, no two alike, so a test can tell from a control's picture
// which file it was loaded from. JPEG shifts colours a little: a picture is matched to the nearest colour.
class ColourPictures {
public:
    // Writes each file (a path below the publication, e.g. "jpg/退出按钮-1.jpg") with a colour of its own.
    ColourPictures(const TestPublication& publication, const QStringList& files);

    // The file the picture was made from; empty for an empty picture, "unknown" for a colour of no file.
    QString fileOf(const QPixmap& picture) const;

private:
    struct File {
        QString path;
        QColor colour;
    };
    QList<File> m_files;
};
