#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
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
// The same from bytes held in memory.
DecodedPicture decodePictureBytes(const QByteArray& bytes, QSize drawSize);
// The bytes of the picture file at path, for decoding now or later: a regular file of at most
// MaxPictureFileBytes whose header shows an accepted picture of a sane size, read whole (an uncompressed BMP up
// to the end of its rows). Anything else gives no bytes, having had no more than its header read.
// Where the file holds exactly the bytes of one of known, that one is given back, shared: comparing a large file
// in small pieces costs far less than reading it into fresh memory.
QByteArray readPictureFile(const QString& path, const QList<QByteArray>& known = {});
