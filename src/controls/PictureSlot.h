#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;

// One picture property of a control, given as the bytes of its file. They are decoded when the picture is first
// asked for (drawn, or looked at by the checker), at most at the size it is drawn: a control that is never shown
// costs no decoding. Until the window has placed its controls, the bytes stay with a picture held smaller than
// it is, so that a control placed larger can decode it again at its size.
class PictureSlot {
public:
    // Keeps the bytes for the first use. Empty bytes, or anything that is no picture, empty the slot.
    void setBytes(const QByteArray& bytes, QSize drawSize);
    // Decodes again when drawSize needs more pixels than are held, the picture has them and its bytes are kept.
    void fit(QSize drawSize);
    // The control is placed for good: bytes kept only for a larger decode are let go.
    void releaseBytes();

    const QPixmap& pixmap() const;
    // Whether the bytes given have been decoded (or found to be no picture).
    bool isDecoded() const { return !m_pendingDrawSize.isValid(); }
    // The size the picture's header gives; invalid when nothing decoded.
    QSize naturalSize() const { return pixmap().isNull() ? QSize() : m_naturalSize; }

private:
    void decode(QSize drawSize) const;

    mutable QByteArray m_bytes; // the file as read, until decoded for good
    mutable QSize m_naturalSize;
    mutable QPixmap m_pixmap;
    mutable QSize m_pendingDrawSize; // valid while a picture waits to be decoded
    bool m_placed = false;           // the pending size is final and the bytes go once decoded
};

// The size in device pixels at which a widget of that size is drawn.
QSize drawSizeOf(QSize widgetSize, qreal devicePixelRatio);

// Draws picture stretched over target. On a high-density screen the picture is held at device size but still
// meets a fractional or larger target, so it is scaled smoothly there; at ratio 1 it is drawn as it always was.
void drawStretched(QPainter& painter, QRect target, const QPixmap& picture);
