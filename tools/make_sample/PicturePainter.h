#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

class QPainter;
class QRectF;

// Draws the sample's pictures in one theme: rice paper, ink-wash hills, ink blue and vermilion with gold.
// Buttons are drawn over the piece of their window background they cover, so rounded corners blend in.
class PicturePainter {
public:
    enum class ButtonKind { Primary, Action, Card };
    enum class PlayLook { Ready, Playing, Paused };
    enum class MuteLook { SoundOn, Hot, Muted };

    explicit PicturePainter(const QString& fontFamily);

    // The font with Chinese glyphs the pictures are labelled in: the preferred family when installed,
    // else any family that covers Simplified Chinese.
    static QString chooseFontFamily();

    QImage mainBackground() const;
    QImage subBackground() const;
    QImage contentBackground() const;
    QImage introPicture() const;
    QImage outroPicture() const;

    QImage button(const QImage& backdrop, const QRect& place, const QString& label, ButtonKind kind, bool hot) const;
    // A sub-menu entry: its number, the title at the left and the author at the right.
    QImage entryCard(const QImage& backdrop, const QRect& place, int number, const QString& title,
                     const QString& byline, bool hot) const;

    QImage progressTrack(const QImage& backdrop, const QRect& place, bool hot) const;
    QImage knob(const QImage& backdrop, const QRect& place, bool hot) const;
    QImage volumeTrack(const QImage& backdrop, const QRect& place, bool hot) const;
    QImage playButton(const QImage& backdrop, const QRect& place, PlayLook look) const;
    QImage stopButton(const QImage& backdrop, const QRect& place, bool active) const;
    QImage muteButton(const QImage& backdrop, const QRect& place, MuteLook look) const;

private:
    QFont font(double pixelSize, bool bold = false, double spacing = 0) const;
    void drawText(QPainter& painter, const QRectF& rect, int flags, const QString& text, const QFont& font,
                  const QColor& colour, const QColor& shadow = Qt::transparent) const;
    void drawSeal(QPainter& painter, const QRectF& rect, const QString& text) const;
    void drawTitleBand(QPainter& painter, int height, const QString& title, const QString& caption) const;
    void drawRoundControl(QPainter& painter, const QRectF& rect, const QColor& top, const QColor& bottom,
                          const QColor& ring) const;

    QString m_family;
};
