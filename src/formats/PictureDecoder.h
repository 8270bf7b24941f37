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
// The bytes of a picture file as read, where their header shows an accepted picture of a sane size (an
// uncompressed BMP cut at the end of its rows); anything else gives no bytes.
QByteArray acceptedPictureBytes(const QByteArray& bytes);
// A picture file's first bytes worth judging before the rest is read.
constexpr qint64 PictureHeadBytes = 16 * 1024;
// How much of a picture file of fileSize to read, judged from its first bytes (PictureHeadBytes, or all of a
// smaller file): up to the end of an uncompressed BMP's rows, else all of it; -1 when the header already refuses
// the file.
qint64 pictureBytesToRead(const QByteArray& head, qint64 fileSize);
