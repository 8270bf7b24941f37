#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// Writes a palette BMP of the given size, as skins' backgrounds mostly are, with a pattern that no decoder
// takes a short cut on.
inline bool writePaletteBackground(const QString& path, QSize size)
{
    QImage picture(size, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours.append(qRgb(i, 255 - i, (i * 7) % 256));
    picture.setColorTable(colours);
    for (int y = 0; y < size.height(); ++y) {
        uchar* line = picture.scanLine(y);
        for (int x = 0; x < size.width(); ++x)
            line[x] = uchar((x / 16 + y / 16) % 256);
    }
    return picture.save(path, "BMP");
}
