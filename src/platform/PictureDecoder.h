#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

// Real skins hold backgrounds of a few hundred KB to a few MB; a 4K 32-bit BMP is 31.6 MiB.
constexpr qint64 MaxPictureFileBytes = 32 * 1024 * 1024;
// An 8K photo is 33 Mpx; a format without scaled decoding briefly holds the whole picture (4 bytes a pixel).
constexpr qint64 MaxPicturePixels = 40'000'000;

struct DecodedPicture {
    QImage image;      // null for anything that is no accepted picture
    QSize naturalSize; // the size its header gives
};

// Decodes BMP, JPEG, PNG or GIF (first frame), recognised by content whatever the name says, at most at
// drawSize: the header is read first, and a picture larger than drawSize is decoded scaled down to it.
// Absurd headers and other formats give the null image.
DecodedPicture decodePicture(QIODevice& device, QSize drawSize);
// The same from a regular file of at most MaxPictureFileBytes, read only as far as the format needs.
DecodedPicture decodePictureFile(const QString& path, QSize drawSize);
