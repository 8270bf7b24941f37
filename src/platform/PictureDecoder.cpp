#include "PictureDecoder.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

namespace {

bool acceptedFormat(const QByteArray& format)
{
    // The formats skins are made in; the other readers Qt may carry are attack surface without a use here.
    return format == "bmp" || format == "jpeg" || format == "png" || format == "gif";
}

// An uncompressed BMP must hold every row its header declares; a few bytes claiming millions of pixels would
// otherwise cost a full-size decode of nothing.
bool bmpHoldsItsRows(QIODevice& device)
{
    const QByteArray header = device.peek(34);
    if (header.size() < 26 || !header.startsWith("BM"))
        return true;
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
            return true;
        const qint64 compression = u32(30);
        if (compression != 0 && compression != 3) // run-length data may rightly be far smaller
            return true;
        width = qAbs(s32(18));
        height = qAbs(s32(22));
        bits = u16(28);
    }
    // Sizes and depths no reader accepts are refused later; only sane ones are worth the sum.
    if (bits > 32 || width * height > MaxPicturePixels)
        return true;
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    return device.size() >= pixelsAt + rowBytes * height;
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

} // namespace

DecodedPicture decodePicture(QIODevice& device, QSize drawSize)
{
    if (!bmpHoldsItsRows(device) || !pngChunksFit(device))
        return {};
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(int(MaxPicturePixels * 4 / (1024 * 1024)) + 1);
    if (!acceptedFormat(reader.format()))
        return {};
    // A top-down BMP gives its height negative.
    const qint64 width = qAbs(qint64(reader.size().width()));
    const qint64 height = qAbs(qint64(reader.size().height()));
    if (width == 0 || height == 0 || width * height > MaxPicturePixels)
        return {};
    const QSize natural{int(width), int(height)};
    const QSize target = natural.boundedTo(drawSize.expandedTo(QSize(1, 1)));
    if (target != natural)
        reader.setScaledSize(target);
    DecodedPicture decoded{reader.read(), natural};
    if (decoded.image.isNull())
        return {};
    return decoded;
}

DecodedPicture decodePictureFile(const QString& path, QSize drawSize)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MaxPictureFileBytes)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodePicture(file, drawSize);
}
