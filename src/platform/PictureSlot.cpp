#include "PictureSlot.h"

#include "PictureDecoder.h"

#include <cmath>

void PictureSlot::load(const QString& path, QSize drawSize)
{
    loadWhenUsed(path, drawSize);
    pixmap();
}

void PictureSlot::loadWhenUsed(const QString& path, QSize drawSize)
{
    *this = PictureSlot();
    m_path = path;
    m_pendingDrawSize = drawSize.expandedTo(QSize(1, 1));
}

const QPixmap& PictureSlot::pixmap() const
{
    if (m_pendingDrawSize.isValid())
        decode(m_pendingDrawSize);
    return m_pixmap;
}

void PictureSlot::decode(QSize drawSize) const
{
    m_pendingDrawSize = QSize();
    DecodedPicture decoded = decodePictureFile(m_path, drawSize);
    if (decoded.image.isNull()) {
        m_naturalSize = QSize();
        m_pixmap = QPixmap();
        return;
    }
    m_naturalSize = decoded.naturalSize;
    // Converting in place spares a second full-size buffer.
    m_pixmap = QPixmap::fromImage(std::move(decoded.image));
}

void PictureSlot::fit(QSize drawSize)
{
    if (m_pendingDrawSize.isValid()) {
        m_pendingDrawSize = drawSize.expandedTo(QSize(1, 1));
        return;
    }
    if (m_pixmap.isNull())
        return;
    const QSize needed = m_naturalSize.boundedTo(drawSize);
    if (needed.width() <= m_pixmap.width() && needed.height() <= m_pixmap.height())
        return;
    // The file may have gone or changed since; then the picture held stays.
    DecodedPicture decoded = decodePictureFile(m_path, drawSize.expandedTo(m_pixmap.size()));
    if (decoded.image.isNull())
        return;
    m_naturalSize = decoded.naturalSize;
    m_pixmap = QPixmap::fromImage(std::move(decoded.image));
}

QSize drawSizeOf(QSize widgetSize, qreal devicePixelRatio)
{
    return QSize(int(std::ceil(qMax(0, widgetSize.width()) * devicePixelRatio)),
                 int(std::ceil(qMax(0, widgetSize.height()) * devicePixelRatio)));
}
