#include "PictureDecoder.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

bool acceptedFormat(const QByteArray& format)
{
    // The formats skins are made in; the other readers Qt may carry are attack surface without a use here.
    return format == "bmp" || format == "jpeg" || format == "png" || format == "gif";
}

} // namespace

DecodedPicture decodePicture(QIODevice& device, QSize drawSize)
{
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
