#include "PictureDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <utility>

namespace {

bool acceptedFormat(const QByteArray& format)
{
    // The formats skins are made in; the other readers Qt may carry are attack surface without a use here.
    return format == "bmp" || format == "jpeg" || format == "png" || format == "gif";
}

// Where the pixel rows that an uncompressed BMP's header declares end, or -1 for any other file, for run-length
// data and for sizes or depths that no reader accepts.
qint64 bmpRowsEnd(const QByteArray& start)
{
    const QByteArray header = start.left(34);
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
bool bmpHoldsItsRows(const QByteArray& start, qint64 fileSize)
{
    const qint64 end = bmpRowsEnd(start);
    return end < 0 || fileSize >= end;
}

// A PNG chunk may not claim more bytes than the file holds: the reader would allocate what a text chunk claims
// (2 GB from a file of a few hundred bytes) before finding out.
bool pngChunksFit(const QByteArray& bytes)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!bytes.startsWith(signature))
        return true;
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

// The size an accepted picture's header gives, from bytes that hold at least its header; invalid otherwise.
QSize headerSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    return acceptedSize(reader);
}

// Whether a large file's first bytes already show a picture that is refused: another format, or a size no
// picture here may have. Only a JPEG may carry more before its size (a large comment or thumbnail) than these
// bytes hold; the whole file decides there.
bool headerRefused(const QByteArray& head)
{
    if (headerSize(head).isValid())
        return false;
    QBuffer buffer;
    buffer.setData(head);
    if (!buffer.open(QIODevice::ReadOnly))
        return true;
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return reader.format() != "jpeg";
}

} // namespace

DecodedPicture decodePicture(QIODevice& device, QSize drawSize)
{
    const QByteArray start = device.peek(34);
    if (!bmpHoldsItsRows(start, device.size()))
        return {};
    if (start.startsWith("\x89PNG") && !pngChunksFit(device.peek(MaxPictureFileBytes)))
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

QByteArray acceptedPictureBytes(const QByteArray& bytes)
{
    if (bytes.size() > MaxPictureFileBytes || !bmpHoldsItsRows(bytes, bytes.size()) || !pngChunksFit(bytes) ||
        !headerSize(bytes).isValid())
        return {};
    // Whatever follows the rows of an uncompressed BMP is never needed.
    const qint64 end = bmpRowsEnd(bytes);
    return end >= 0 && end < bytes.size() ? bytes.left(end) : bytes;
}

qint64 pictureBytesToRead(const QByteArray& head, qint64 fileSize)
{
    if (!bmpHoldsItsRows(head, fileSize) || headerRefused(head))
        return -1;
    const qint64 end = bmpRowsEnd(head);
    return end >= 0 ? end : fileSize;
}
