#include "PictureDecoder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <cstring>
#include <utility>

namespace {

bool acceptedFormat(const QByteArray& format)
{
    // The formats skins are made in; the other readers Qt may carry are attack surface without a use here.
    return format == "bmp" || format == "jpeg" || format == "png" || format == "gif";
}

// Where the pixel rows that an uncompressed BMP's header declares end, or -1 for any other file, for run-length
// data and for sizes or depths that no reader accepts.
qint64 bmpRowsEnd(QIODevice& device)
{
    const QByteArray header = device.peek(34);
    if (header.size() < 26 || !header.startsWith("BM"))
        return -1;
    const auto u16 = [&](int at) { return qint64(qFromLittleEndian<quint16>(header.constData() + at)); };
    const auto u32 = [&](int at) { return qint64(qFromLittleEndian<quint32>(header.constData() + at)); };
    const auto s32 = [&](int at) { return qint64(qFromLittleEndian<qint32>(header.constData() + at)); };
    const qint64 pixelsAt = u32(10);
    qint64 width = 0, height = 0, bits = 0;
    if (u32(14) == 12) { // the OS/2 core header
        width = u16(18);
        height = u16(20);
        bits = u16(24);
    } else {
        if (header.size() < 34)
            return -1;
        const qint64 compression = u32(30);
        if (compression != 0 && compression != 3) // run-length data may rightly be far smaller
            return -1;
        width = qAbs(s32(18));
        height = qAbs(s32(22));
        bits = u16(28);
    }
    // Sizes and depths no reader accepts are refused later; only sane ones are worth the sum.
    if (bits > 32 || width * height > MaxPicturePixels)
        return -1;
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    return pixelsAt + rowBytes * height;
}

// An uncompressed BMP must hold every row its header declares; a few bytes claiming millions of pixels would
// otherwise cost a full-size decode of nothing.
bool bmpHoldsItsRows(QIODevice& device)
{
    const qint64 end = bmpRowsEnd(device);
    return end < 0 || device.size() >= end;
}

// A PNG chunk may not claim more bytes than the file holds: the reader would allocate what a text chunk claims
// (2 GB from a file of a few hundred bytes) before finding out.
bool pngChunksFit(QIODevice& device)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (device.peek(8) != signature)
        return true;
    const QByteArray bytes = device.peek(MaxPictureFileBytes);
    qint64 at = 8;
    while (at + 8 <= bytes.size()) {
        const qint64 length = qFromBigEndian<quint32>(bytes.constData() + at);
        if (at + 12 + length > bytes.size())
            return false;
        if (bytes.mid(at + 4, 4) == "IEND")
            break;
        at += 12 + length;
    }
    return true;
}

// The size of the picture the header describes, where it is one of the accepted formats and of a sane size;
// invalid for anything else.
QSize acceptedSize(QImageReader& reader)
{
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(int(MaxPicturePixels * 4 / (1024 * 1024)) + 1);
    if (!acceptedFormat(reader.format()))
        return {};
    // A top-down BMP gives its height negative; a header the reader cannot make sense of gives no width.
    const QSize size = reader.size();
    const qint64 width = size.width();
    const qint64 height = qAbs(qint64(size.height()));
    if (width <= 0 || height == 0 || width * height > MaxPicturePixels)
        return {};
    return {int(width), int(height)};
}

// Smooth scaling reads every source pixel and first widens a palette picture to 32 bits, costing several times
// the decoding itself on a large picture; picking every n-th pixel down to twice the target first leaves the
// smooth step a small picture and the result all but the same.
QImage scaledDown(QImage image, QSize target)
{
    const QSize twice = target * 2;
    if (image.width() > twice.width() || image.height() > twice.height())
        image = image.scaled(twice.boundedTo(image.size()), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Whether the file starts with bytes, read piece by piece into one small buffer.
bool holdsBytes(QFile& file, const QByteArray& bytes)
{
    constexpr qint64 Piece = 256 * 1024;
    if (!file.seek(0))
        return false;
    QByteArray piece(Piece, Qt::Uninitialized);
    for (qint64 at = 0; at < bytes.size(); at += Piece) {
        const qint64 wanted = qMin(Piece, bytes.size() - at);
        if (file.read(piece.data(), wanted) != wanted || std::memcmp(piece.constData(), bytes.constData() + at, wanted))
            return false;
    }
    return true;
}

} // namespace

DecodedPicture decodePicture(QIODevice& device, QSize drawSize)
{
    if (!bmpHoldsItsRows(device) || !pngChunksFit(device))
        return {};
    QImageReader reader(&device);
    const QSize natural = acceptedSize(reader);
    if (!natural.isValid())
        return {};
    const QSize target = natural.boundedTo(drawSize.expandedTo(QSize(1, 1)));
    // JPEG decodes scaled down by itself; the other readers would decode whole and scale smoothly from there.
    const bool readerScales = reader.format() == "jpeg";
    if (target != natural && readerScales)
        reader.setScaledSize(target);
    DecodedPicture decoded{reader.read(), natural};
    if (decoded.image.isNull())
        return {};
    if (decoded.image.size() != target)
        decoded.image = scaledDown(std::move(decoded.image), target);
    return decoded;
}

DecodedPicture decodePictureBytes(const QByteArray& bytes, QSize drawSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return decodePicture(buffer, drawSize);
}

QByteArray readPictureFile(const QString& path, const QList<QByteArray>& known)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MaxPictureFileBytes)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !bmpHoldsItsRows(file) || !pngChunksFit(file))
        return {};
    // Whatever follows the rows of an uncompressed BMP is never needed.
    const qint64 end = bmpRowsEnd(file);
    {
        QImageReader header(&file);
        if (!acceptedSize(header).isValid())
            return {};
    }
    const qint64 size = end >= 0 ? end : file.size();
    for (const QByteArray& bytes : known) {
        if (bytes.size() == size && holdsBytes(file, bytes))
            return bytes;
    }
    if (!file.seek(0))
        return {};
    return end >= 0 ? file.read(end) : file.readAll();
}
