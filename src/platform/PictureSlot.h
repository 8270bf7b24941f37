#pragma once

#include <QPixmap>
#include <QString>

// One picture property of a control. The control keeps the decoded picture at most at the size it is drawn;
// when it is placed larger, the picture is decoded again from its file, never from bytes kept aside.
class PictureSlot {
public:
    // A missing or unreadable file, or anything that is no picture, empties the slot.
    void load(const QString& path, QSize drawSize);
    // The same, but decoded only when first asked for: a picture shown on hover costs nothing at start.
    void loadWhenUsed(const QString& path, QSize drawSize);
    // Decodes again when drawSize needs more pixels than are held and the picture has them.
    void fit(QSize drawSize);

    const QPixmap& pixmap() const;
    // The size the picture's header gives; invalid when nothing decoded.
    QSize naturalSize() const { return pixmap().isNull() ? QSize() : m_naturalSize; }

private:
    void decode(QSize drawSize) const;

    QString m_path;
    mutable QSize m_naturalSize;
    mutable QPixmap m_pixmap;
    mutable QSize m_pendingDrawSize; // valid while a picture waits to be decoded
};

// The size in device pixels at which a widget of that size is drawn.
QSize drawSizeOf(QSize widgetSize, qreal devicePixelRatio);
