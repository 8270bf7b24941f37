#include "PictureSlot.h"

#include "PictureDecoder.h"

#include <QCoreApplication>
#include <QList>
#include <QPainter>

#include <cmath>
#include <utility>

namespace {

// A picture of this many pixels takes longer to decode than a page takes to open.
constexpr qint64 CostlyPixels = 1'000'000;

// A picture decoded smaller than it is, kept with the bytes it came from.
struct ScaledDecode {
    QByteArray bytes;
    QSize drawSize;
    QSize naturalSize;
    QPixmap pixmap;
};

// The last pictures decoded scaled down. A window's background comes again with every page of its kind; a large
// one costs far more to decode than a page takes to open, so the same bytes at the same size are decoded once.
// The bytes are still read at each load and compared whole: a changed file is decoded anew.
class RecentScaledDecodes {
public:
    const ScaledDecode* find(const QByteArray& bytes, QSize drawSize)
    {
        for (qsizetype i = 0; i < m_decodes.size(); ++i) {
            const QByteArray& known = m_decodes[i].bytes;
            if (m_decodes[i].drawSize == drawSize && (known.isSharedWith(bytes) || known == bytes)) {
                m_decodes.move(i, 0);
                return &m_decodes.front();
            }
        }
        return nullptr;
    }

    void add(ScaledDecode decode)
    {
        if (m_decodes.isEmpty())
            qAddPostRoutine([] { instance().m_decodes.clear(); }); // pixmaps go before the application
        m_decodes.prepend(std::move(decode));
        qsizetype bytes = 0;
        for (qsizetype i = 0; i < m_decodes.size(); ++i) {
            bytes += m_decodes[i].bytes.size();
            if (i >= MostDecodes || (i > 0 && bytes > MostBytes)) {
                m_decodes.resize(i);
                break;
            }
        }
    }

    // Bytes equal to those of a known decode, as that one holds them.
    QByteArray shared(const QByteArray& bytes) const
    {
        for (const ScaledDecode& decode : m_decodes) {
            if (decode.bytes == bytes)
                return decode.bytes;
        }
        return bytes;
    }

    static RecentScaledDecodes& instance()
    {
        static RecentScaledDecodes decodes;
        return decodes;
    }

private:
    // The backgrounds of the few kinds of window, with room for the files of one large picture.
    static constexpr qsizetype MostDecodes = 6;
    static constexpr qsizetype MostBytes = MaxPictureFileBytes;
    QList<ScaledDecode> m_decodes;
};

} // namespace

void PictureSlot::setBytes(const QByteArray& bytes, QSize drawSize)
{
    *this = PictureSlot();
    if (bytes.isEmpty())
        return;
    // The same bytes as a picture decoded before share its memory.
    m_bytes = RecentScaledDecodes::instance().shared(bytes);
    m_pendingDrawSize = drawSize.expandedTo(QSize(1, 1));
}

const QPixmap& PictureSlot::pixmap() const
{
    if (m_pendingDrawSize.isValid()) {
        const QSize drawSize = std::exchange(m_pendingDrawSize, QSize());
        decode(drawSize);
        if (m_placed)
            m_bytes = QByteArray();
    }
    return m_pixmap;
}

void PictureSlot::decode(QSize drawSize) const
{
    RecentScaledDecodes& recent = RecentScaledDecodes::instance();
    if (const ScaledDecode* known = recent.find(m_bytes, drawSize)) {
        m_naturalSize = known->naturalSize;
        m_pixmap = known->pixmap;
        return;
    }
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
    else if (qint64(m_naturalSize.width()) * m_naturalSize.height() >= CostlyPixels)
        recent.add({m_bytes, drawSize, m_naturalSize, m_pixmap});
}

void PictureSlot::fit(QSize drawSize)
{
    if (m_pendingDrawSize.isValid()) {
        if (!m_placed)
            m_pendingDrawSize = drawSize.expandedTo(QSize(1, 1));
        return;
    }
    if (m_pixmap.isNull() || m_bytes.isEmpty())
        return;
    const QSize needed = m_naturalSize.boundedTo(drawSize);
    if (needed.width() <= m_pixmap.width() && needed.height() <= m_pixmap.height())
        return;
    decode(drawSize.expandedTo(m_pixmap.size()));
}

void PictureSlot::releaseBytes()
{
    // A picture not drawn yet keeps its bytes for that one decode, at the size it has now.
    m_placed = true;
    if (!m_pendingDrawSize.isValid())
        m_bytes = QByteArray();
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
