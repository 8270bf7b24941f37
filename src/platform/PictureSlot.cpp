/*
 * Keeps a picture's file bytes beside a pixmap decoded for the size it is drawn at. Loading notes
 * a pending size, the first call of pixmap() decodes, and fit() decodes again when the control
 * needs more pixels. The bytes go once the pixmap has the full natural size or a decode fails.
 */
#include "PictureSlot.h"

#include "PictureDecoder.h"

#include <QPainter>

#include <cmath>
#include <utility>

void PictureSlot::load(const QString& path, QSize drawSize)
{
    loadWhenUsed(path, drawSize);
    pixmap();
}

void PictureSlot::loadWhenUsed(const QString& path, QSize drawSize)
{
    *this = PictureSlot();
    m_bytes = readPictureFile(path);
    if (!m_bytes.isEmpty())
        m_pendingDrawSize = drawSize.expandedTo(QSize(1, 1));
}

const QPixmap& PictureSlot::pixmap() const
{
    if (m_pendingDrawSize.isValid()) {
        // Clearing the pending size before decoding means a picture that fails is tried only once.
        const QSize drawSize = std::exchange(m_pendingDrawSize, QSize());
        decode(drawSize);
    }
    return m_pixmap;
}

void PictureSlot::decode(QSize drawSize) const
{
    DecodedPicture decoded = decodePictureBytes(m_bytes, drawSize);
    if (decoded.image.isNull()) {
        // No picture; or, on a larger decode, the picture held stays.
        m_bytes = QByteArray();
        return;
    }
    m_naturalSize = decoded.naturalSize;
    // Converting in place spares a second full-size buffer.
    m_pixmap = QPixmap::fromImage(std::move(decoded.image));
    // Held whole, the picture has nothing more to give.
    if (m_pixmap.size() == m_naturalSize)
        m_bytes = QByteArray();
}

void PictureSlot::fit(QSize drawSize)
{
    if (m_pendingDrawSize.isValid()) {
        m_pendingDrawSize = drawSize.expandedTo(QSize(1, 1));
        return;
    }
    if (m_pixmap.isNull() || m_bytes.isEmpty())
        return;
    // With a natural size of 800x600, 400x300 held and 1000x500 asked for, 800x500 is needed, so
    // it decodes again. Growth beyond the natural size alone does not trigger this.
    const QSize needed = m_naturalSize.boundedTo(drawSize);
    if (needed.width() <= m_pixmap.width() && needed.height() <= m_pixmap.height())
        return;
    // Expanding by the held size keeps either side from shrinking when only the other grew.
    decode(drawSize.expandedTo(m_pixmap.size()));
}

void PictureSlot::releaseBytes()
{
    if (!m_pendingDrawSize.isValid())
        m_bytes = QByteArray();
}

QSize drawSizeOf(QSize widgetSize, qreal devicePixelRatio)
{
    // Rounds up so that no device pixel is missing: 101 at a ratio of 1.5 gives 152.
    return QSize(int(std::ceil(qMax(0, widgetSize.width()) * devicePixelRatio)),
                 int(std::ceil(qMax(0, widgetSize.height()) * devicePixelRatio)));
}

void drawStretched(QPainter& painter, QRect target, const QPixmap& picture)
{
    if (painter.device()->devicePixelRatioF() != 1.0)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, picture);
}
