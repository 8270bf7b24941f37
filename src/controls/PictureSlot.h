#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;

// One picture property of a control. The file is read when the picture is given, never again; the control keeps
// the decoded picture at most at the size it is drawn. Until the window has placed its controls, the file's bytes
// stay with a picture held smaller than it is, so that a control placed larger can decode it again at its size.
class PictureSlot {
public:
    // Reads the file and decodes it. A missing or unreadable file, or anything that is no picture, empties the slot.
    void load(const QString& path, QSize drawSize);
    // Reads the file, but decodes it only when first asked for: a picture shown on hover costs no decoding at start.
    void loadWhenUsed(const QString& path, QSize drawSize);
    // Decodes again when drawSize needs more pixels than are held, the picture has them and its bytes are kept.
    void fit(QSize drawSize);
    // The control is placed for good: bytes kept only for a larger decode are let go.
    void releaseBytes();

    const QPixmap& pixmap() const;
    // The size the picture's header gives; invalid when nothing decoded.
    QSize naturalSize() const { return pixmap().isNull() ? QSize() : m_naturalSize; }

private:
    void decode(QSize drawSize) const;

    mutable QByteArray m_bytes; // the file as read, until decoded for good
    mutable QSize m_naturalSize;
    mutable QPixmap m_pixmap;
    mutable QSize m_pendingDrawSize; // valid while a picture waits to be decoded
};

// The size in device pixels at which a widget of that size is drawn.
QSize drawSizeOf(QSize widgetSize, qreal devicePixelRatio);

// Draws picture stretched over target. On a high-density screen the picture is held at device size but still
// meets a fractional or larger target, so it is scaled smoothly there; at ratio 1 it is drawn as it always was.
void drawStretched(QPainter& painter, QRect target, const QPixmap& picture);
