#include "PictureSlot.h"

#include "PictureDecoder.h"

#include <QPainter>

#include <cmath>

void PictureSlot::load(const QString& path, QSize drawSize)
{
    const DecodedPicture decoded = decodePictureFile(path, drawSize);
    if (decoded.image.isNull()) {
        *this = PictureSlot();
        return;
    }
    m_path = path;
    m_naturalSize = decoded.naturalSize;
    m_pixmap = QPixmap::fromImage(decoded.image);
}

void PictureSlot::fit(QSize drawSize)
{
    if (m_pixmap.isNull())
        return;
    const QSize needed = m_naturalSize.boundedTo(drawSize);
    if (needed.width() <= m_pixmap.width() && needed.height() <= m_pixmap.height())
        return;
    // The file may have gone or changed since; then the picture held stays.
    const DecodedPicture decoded = decodePictureFile(m_path, drawSize.expandedTo(m_pixmap.size()));
    if (decoded.image.isNull())
        return;
    m_naturalSize = decoded.naturalSize;
    m_pixmap = QPixmap::fromImage(decoded.image);
}

QSize drawSizeOf(QSize widgetSize, qreal devicePixelRatio)
{
    return QSize(int(std::ceil(qMax(0, widgetSize.width()) * devicePixelRatio)),
                 int(std::ceil(qMax(0, widgetSize.height()) * devicePixelRatio)));
}

void drawStretched(QPainter& painter, QRect target, const QPixmap& picture)
{
    if (painter.device()->devicePixelRatioF() != 1.0)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, picture);
}
