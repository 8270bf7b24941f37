/*
 * Paints full-screen pictures and the controls that lie on them. A full picture starts as a plain
 * canvas and is built from back to front: paper or sky, landscape, ornaments, panels and text. A
 * control starts as a copy of the background under its place, so that its rounded corners blend in
 * once it is shown there; the background must therefore be painted first. Fixed seeds make the
 * scattered details repeat from run to run. Some helpers leave their own pen and brush set, so
 * callers set both again before drawing shapes.
 */
#include "PicturePainter.h"

#include "SampleContent.h"
#include "SampleLayout.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtMath>

namespace {

namespace Colour {
const QColor PaperLight(0xfa, 0xf5, 0xe8);
const QColor PaperMid(0xf1, 0xe6, 0xcb);
const QColor PaperEdge(0xe0, 0xcf, 0xa8);
const QColor Ink(0x2b, 0x2b, 0x33);
const QColor InkBlue(0x1f, 0x3a, 0x4d);
const QColor Teal(0x33, 0x68, 0x78);
const QColor TealDark(0x1a, 0x3a, 0x48);
const QColor Vermilion(0xc0, 0x46, 0x32);
const QColor VermilionLight(0xdc, 0x6c, 0x50);
const QColor VermilionDark(0x8e, 0x2a, 0x20);
const QColor Gold(0xc9, 0xa4, 0x5c);
const QColor GoldLight(0xf0, 0xd8, 0x98);
const QColor Cream(0xfb, 0xf5, 0xe6);
} // namespace Colour

// Works on a copy, so the shared colours stay as they are. It replaces the alpha instead of
// scaling it.
QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// A new QImage has undefined pixels, so it is filled before anything translucent is painted on it.
QImage canvas(int width = SampleLayout::ScreenWidth, int height = SampleLayout::ScreenHeight)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Colour::PaperLight);
    return image;
}

// Hints belong to one painter, so each new painter needs this call.
void setupPainter(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Rice paper: a warm vignette with faint fibres.
void drawPaper(QPainter& painter, const QRectF& rect, quint32 seed)
{
    // On an 800 × 600 page the radius is 560 and the corners lie 500 from the centre, so they come
    // close to the edge tone without reaching it.
    QRadialGradient glow(rect.center(), rect.width() * 0.7);
    glow.setColorAt(0, Colour::PaperLight);
    glow.setColorAt(0.7, Colour::PaperMid);
    glow.setColorAt(1, Colour::PaperEdge);
    painter.fillRect(rect, glow);

    QRandomGenerator random(seed);
    for (int i = 0; i < 260; ++i) {
        const QPointF start(rect.left() + random.bounded(rect.width()), rect.top() + random.bounded(rect.height()));
        const double angle = random.bounded(2 * M_PI);
        const double length = 6 + random.bounded(22.0);
        // With an alpha of 10 to 23 out of 255 a single fibre hardly shows; together they give the
        // paper its grain.
        painter.setPen(QPen(withAlpha(QColor(0x9a, 0x82, 0x5a), 10 + random.bounded(14)), 0.8));
        painter.drawLine(start, start + QPointF(qCos(angle) * length, qSin(angle) * length));
    }
}

// One ink-wash ridge: a sum of slow waves, dark at the crest and fading downwards.
void drawHills(QPainter& painter, const QRectF& rect, double crest, double height, const QColor& colour, quint32 seed)
{
    QRandomGenerator random(seed);
    // The waves have fixed lengths, so the three phases alone give each seed its own outline.
    double phase[3];
    for (double& p : phase)
        p = random.bounded(2 * M_PI);
    QPainterPath path(QPointF(rect.left(), rect.bottom()));
    // Runs one step past the right edge, so that no gap is left where the width is not a multiple
    // of 4.
    for (double x = rect.left(); x <= rect.right() + 4; x += 4) {
        const double t = (x - rect.left()) / rect.width();
        // The three weights add up to 1, so wave stays within -1 and 1 and the ridge between crest
        // - height and crest. With crest 430 and height 120 that is 310 to 430.
        const double wave =
            0.55 * qSin(t * 5.1 + phase[0]) + 0.3 * qSin(t * 11.7 + phase[1]) + 0.15 * qSin(t * 23.0 + phase[2]);
        path.lineTo(x, crest - height * (0.5 + 0.5 * wave));
    }
    path.lineTo(rect.right() + 4, rect.bottom());
    path.closeSubpath();

    // Starts at the highest point the ridge can reach and ends clear at the bottom of rect, which
    // lets the next ridge stand out against a pale foot.
    QLinearGradient fade(0, crest - height, 0, rect.bottom());
    fade.setColorAt(0, colour);
    fade.setColorAt(0.55, withAlpha(colour, colour.alpha() / 3));
    fade.setColorAt(1, withAlpha(colour, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fade);
    painter.drawPath(path);
}

// Paints three ridges from far to near, each one lower and stronger than the last: baseline 470
// gives crests at 430, 480 and 530. It uses up seed to seed + 2. A strength of 170 cuts the
// nearest ridge's alpha from 160 to 106.
void drawLandscape(QPainter& painter, const QRectF& rect, double baseline, quint32 seed, int strength = 255)
{
    const double k = strength / 255.0;
    drawHills(painter, rect, baseline - 40, 110, withAlpha(QColor(0x7d, 0x91, 0x9a), int(90 * k)), seed);
    drawHills(painter, rect, baseline + 10, 90, withAlpha(QColor(0x4f, 0x68, 0x74), int(120 * k)), seed + 1);
    drawHills(painter, rect, baseline + 60, 70, withAlpha(Colour::InkBlue, int(160 * k)), seed + 2);
}

// Five petals, 72 degrees apart, sit 0.62 radius from the centre and are 0.55 radius in size. They
// overlap and reach 1.17 radius, so a blossom is a little larger than its radius says.
void drawBlossom(QPainter& painter, const QPointF& centre, double radius, double turn)
{
    painter.setPen(Qt::NoPen);
    for (int petal = 0; petal < 5; ++petal) {
        const double angle = turn + petal * 2 * M_PI / 5;
        const QPointF at = centre + QPointF(qCos(angle), qSin(angle)) * radius * 0.62;
        QRadialGradient shade(at, radius * 0.6);
        shade.setColorAt(0, QColor(0xf6, 0xc8, 0xc4));
        shade.setColorAt(1, QColor(0xd9, 0x62, 0x6a));
        painter.setBrush(shade);
        painter.drawEllipse(at, radius * 0.55, radius * 0.55);
    }
    // Drawn last, to cover the place where the petals meet.
    painter.setBrush(QColor(0xf2, 0xcf, 0x5b));
    painter.drawEllipse(centre, radius * 0.2, radius * 0.2);
}

// A plum branch growing from a corner; scale 1 reaches about 260 pixels.
void drawPlumBranch(QPainter& painter, const QPointF& root, double scale, bool mirrored, quint32 seed)
{
    // The branch is drawn in its own coordinates from (0, 0), so the shifted and scaled painter
    // has to be restored for the caller.
    painter.save();
    painter.translate(root);
    // A negative x scale mirrors the branch about its root, so it grows to the left from a
    // right-hand corner.
    painter.scale(mirrored ? -scale : scale, scale);
    const QColor bark(0x3b, 0x2c, 0x25);
    QPainterPath main(QPointF(0, 0));
    main.cubicTo(60, 30, 110, 20, 170, 70);
    main.cubicTo(200, 95, 230, 100, 262, 96);
    // The twigs start on or near the main curve, so moving its control points means moving them
    // and the blossom spots too.
    QPainterPath twigA(QPointF(110, 32));
    twigA.cubicTo(130, 70, 128, 100, 150, 130);
    QPainterPath twigB(QPointF(190, 84));
    twigB.cubicTo(210, 60, 230, 50, 250, 40);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(bark, 7, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(main);
    painter.setPen(QPen(bark, 3.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(twigA);
    painter.setPen(QPen(bark, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(twigB);

    QRandomGenerator random(seed);
    // These places follow the branch and twigs by hand. Each blossom is then shifted by up to 3
    // either way and gets a radius of 7 to 12, so the pattern looks grown.
    const QPointF spots[] = {{70, 24},  {118, 30}, {150, 55}, {138, 108}, {152, 131}, {200, 90},
                             {236, 98}, {262, 94}, {228, 48}, {250, 40},  {96, 40},   {176, 74}};
    for (const QPointF& spot : spots) {
        const double radius = 7 + random.bounded(5.0);
        drawBlossom(painter, spot + QPointF(random.bounded(6.0) - 3, random.bounded(6.0) - 3), radius,
                    random.bounded(2 * M_PI));
    }
    painter.setBrush(QColor(0x9e, 0x3a, 0x3a));
    for (const QPointF bud : {QPointF(40, 10), QPointF(128, 80), QPointF(214, 58)})
        painter.drawEllipse(bud, 3.2, 3.2);
    painter.restore();
}

// The halo sets its own alpha, whatever the colour brings, while the disc keeps the caller's. A
// halo stop at 0.35 of three radii lies at 1.05 radius, just outside the disc, so the glow drops
// off quickly up to there and slowly beyond.
void drawMoon(QPainter& painter, const QPointF& centre, double radius, const QColor& colour)
{
    QRadialGradient halo(centre, radius * 3);
    halo.setColorAt(0, withAlpha(colour, 120));
    halo.setColorAt(0.35, withAlpha(colour, 40));
    halo.setColorAt(1, withAlpha(colour, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(centre, radius * 3, radius * 3);
    // The gradient's centre sits up and to the left, which makes the disc look lit from that side.
    QRadialGradient disc(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.3);
    disc.setColorAt(0, colour.lighter(115));
    disc.setColorAt(1, colour);
    painter.setBrush(disc);
    painter.drawEllipse(centre, radius, radius);
}

void drawBoat(QPainter& painter, const QPointF& at, double scale)
{
    painter.save();
    painter.translate(at);
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colour::Ink);
    QPainterPath hull(QPointF(-48, -4));
    // Two curves between nearly the same ends, one sagging deeper than the other, leave a crescent
    // for the hull.
    hull.quadTo(0, 14, 50, -6);
    hull.quadTo(0, 4, -48, -4);
    painter.drawPath(hull);
    QPainterPath cabin(QPointF(-14, -2));
    cabin.quadTo(0, -20, 18, -2);
    painter.drawPath(cabin);
    painter.setPen(QPen(Colour::Ink, 1.6));
    painter.drawLine(QPointF(30, -4), QPointF(46, -34)); // the fishing rod
    painter.setPen(QPen(withAlpha(Colour::Ink, 120), 0.8));
    painter.drawLine(QPointF(46, -34), QPointF(52, 6));
    painter.setPen(QPen(withAlpha(Colour::InkBlue, 90), 1.4));
    // Each ripple is 18 shorter and 5 lower than the one above: 120, 102, 84 and 66 wide.
    for (int i = 0; i < 4; ++i)
        painter.drawLine(QPointF(-60 + i * 9, 10 + i * 5), QPointF(60 - i * 9, 10 + i * 5));
    painter.restore();
}

QPainterPath roundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The place must be the one where the control will be shown, or the background around its rounded
// shape will not match.
QImage backdropPiece(const QImage& backdrop, const QRect& place)
{
    return backdrop.copy(place).convertToFormat(QImage::Format_RGB32);
}

} // namespace

PicturePainter::PicturePainter(const QString& fontFamily) : m_family(fontFamily) {}

QString PicturePainter::chooseFontFamily()
{
    // Falls back to the first family that covers simplified Chinese. An empty result means that
    // there is none, so the Chinese labels would have no fitting font.
    const QString preferred = QStringLiteral("AR PL UMing CN");
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    if (chinese.contains(preferred))
        return preferred;
    return chinese.isEmpty() ? QString() : chinese.first();
}

QFont PicturePainter::font(double pixelSize, bool bold, double spacing) const
{
    QFont result(m_family);
    // Sizes are in pixels, so the text keeps its size in the picture whatever the screen's
    // resolution. Qt accepts no size below 1, hence the lower limit.
    result.setPixelSize(qMax(1, qRound(pixelSize)));
    result.setBold(bold);
    if (spacing != 0)
        result.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    result.setStyleStrategy(QFont::PreferAntialias);
    return result;
}

void PicturePainter::drawText(QPainter& painter, const QRectF& rect, int flags, const QString& text, const QFont& font,
                              const QColor& colour, const QColor& shadow) const
{
    painter.setFont(font);
    // The shadow goes first so that the text covers it; an alpha of 0 skips it.
    if (shadow.alpha() > 0) {
        painter.setPen(shadow);
        painter.drawText(rect.translated(1.2, 1.5), flags, text);
    }
    painter.setPen(colour);
    painter.drawText(rect, flags, text);
}

// Takes the frame, corners and characters from the width alone, so rect should be square. Up to
// four characters are drawn and further ones dropped. Each is a single QChar, so a character
// outside the basic plane would be split.
void PicturePainter::drawSeal(QPainter& painter, const QRectF& rect, const QString& text) const
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Colour::Vermilion, 235));
    painter.drawPath(roundedRect(rect, rect.width() * 0.08));
    painter.setPen(QPen(withAlpha(Colour::Cream, 220), qMax(1.0, rect.width() * 0.035)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        rect.adjusted(rect.width() * 0.08, rect.width() * 0.08, -rect.width() * 0.08, -rect.width() * 0.08));
    // Seal characters read top to bottom, right column first.
    const double cell = rect.width() * 0.42;
    const QPointF centre = rect.center();
    const QFont sealFont = font(cell * 0.95, true);
    for (int i = 0; i < text.size() && i < 4; ++i) {
        // Characters 0 and 1 fill the right column, 2 and 3 the left one.
        const int columnFromRight = i / 2;
        const int row = i % 2;
        const QRectF box(centre.x() + (columnFromRight == 0 ? 0 : -cell), centre.y() - cell + row * cell, cell, cell);
        // One or two characters get the whole width, which makes a single centred column instead
        // of a right-hand one.
        drawText(painter, text.size() <= 2 ? QRectF(rect.left(), box.top(), rect.width(), cell) : box, Qt::AlignCenter,
                 text.at(i), sealFont, Colour::Cream);
    }
    painter.restore();
}

// Works in screen coordinates with the band at the top edge. The hills fill only the part from x =
// 360, behind the caption, and come before the gold lines and text so that these stay on top.
void PicturePainter::drawTitleBand(QPainter& painter, int height, const QString& title, const QString& caption) const
{
    QLinearGradient band(0, 0, 0, height);
    band.setColorAt(0, Colour::InkBlue.lighter(120));
    band.setColorAt(1, Colour::TealDark);
    painter.fillRect(QRectF(0, 0, SampleLayout::ScreenWidth, height), band);
    drawHills(painter, QRectF(360, 0, 440, height), height + 6, 40, withAlpha(Colour::Cream, 40), 77);
    painter.setPen(QPen(Colour::Gold, 2));
    painter.drawLine(QPointF(0, height - 1), QPointF(SampleLayout::ScreenWidth, height - 1));
    painter.setPen(QPen(withAlpha(Colour::Gold, 120), 1));
    painter.drawLine(QPointF(0, height - 5), QPointF(SampleLayout::ScreenWidth, height - 5));
    drawSeal(painter, QRectF(24, height / 2.0 - 20, 40, 40), QStringLiteral("雅韵"));
    drawText(painter, QRectF(80, 0, 400, height - 4), Qt::AlignLeft | Qt::AlignVCenter, title, font(30, true, 4),
             Colour::Cream, withAlpha(Qt::black, 110));
    // Title and caption share the stretch from 380 to 480, so a long title and a long caption
    // would run into each other there.
    drawText(painter, QRectF(380, 0, 396, height - 4), Qt::AlignRight | Qt::AlignVCenter, caption, font(16, false, 2),
             Colour::GoldLight);
}

void PicturePainter::drawRoundControl(QPainter& painter, const QRectF& rect, const QColor& top, const QColor& bottom,
                                      const QColor& ring) const
{
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    painter.setPen(QPen(ring, 1.6));
    painter.setBrush(fill);
    // The inset keeps the 1.6 wide ring inside the picture.
    painter.drawEllipse(rect.adjusted(1, 1, -1, -1));
    painter.setPen(QPen(withAlpha(Qt::white, 70), 1));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This one runs
    // from 30 to 150 degrees, a glint along the upper rim.
    painter.drawArc(rect.adjusted(3, 3, -3, -3), 30 * 16, 120 * 16);
}

// The title screen's background. The branch starts just outside the top left corner, so its cut
// end is out of sight.
QImage PicturePainter::mainBackground() const
{
    QImage image = canvas();
    QPainter painter(&image);
    setupPainter(painter);
    const QRectF all = image.rect();
    drawPaper(painter, all, 11);
    drawMoon(painter, QPointF(660, 120), 46, withAlpha(Colour::Vermilion, 215));
    drawLandscape(painter, all, 470, 21);
    drawPlumBranch(painter, QPointF(-10, -6), 0.78, false, 5);

    drawText(painter, QRectF(0, 34, 800, 90), Qt::AlignCenter, SampleContent::title(), font(66, true, 16), Colour::Ink,
             withAlpha(Colour::Gold, 160));
    drawText(painter, QRectF(0, 116, 800, 30), Qt::AlignCenter, SampleContent::subtitle(), font(19, false, 6),
             Colour::InkBlue);
    drawSeal(painter, QRectF(592, 52, 50, 50), QStringLiteral("诗词"));

    // A soft panel behind the chapter buttons that the publication shows.
    const int shown = int(SampleContent::chapters().size());
    const QRect first = SampleLayout::mainEntry(1);
    const QRect last = SampleLayout::mainEntry(shown);
    const QRectF panel = QRectF(first.topLeft(), last.bottomRight()).adjusted(-22, -14, 22, 14);
    painter.setPen(QPen(withAlpha(Colour::Gold, 200), 1.5));
    painter.setBrush(withAlpha(Colour::PaperLight, 190));
    painter.drawPath(roundedRect(panel, 12));
    painter.setPen(QPen(withAlpha(Colour::Gold, 110), 1));
    painter.setBrush(Qt::NoBrush);
    // Five pixels further in, the smaller radius of 9 keeps the inner line's corners in step with
    // the outer ones.
    painter.drawPath(roundedRect(panel.adjusted(5, 5, -5, -5), 9));

    drawText(painter, QRectF(24, 560, 400, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("诵读经典 · 品味雅韵"),
             font(17, false, 3), withAlpha(Colour::InkBlue, 200));
    return image;
}

// Shared by sub-menus of different lengths, so its panel covers every entry slot and not just
// those in use.
QImage PicturePainter::subBackground() const
{
    QImage image = canvas();
    QPainter painter(&image);
    setupPainter(painter);
    const QRectF all = image.rect();
    drawPaper(painter, all, 12);
    // The lower strength keeps the hills fainter than on the main menu, since the panel and
    // entries lie over them.
    drawLandscape(painter, all, 520, 31, 170);
    drawTitleBand(painter, 80, QStringLiteral("篇目选读"), SampleContent::title() + QStringLiteral(" · 请选择篇目"));

    const QRect first = SampleLayout::subEntry(1);
    const QRect last = SampleLayout::subEntry(SampleLayout::SubEntrySlots);
    const QRectF panel = QRectF(first.topLeft(), last.bottomRight()).adjusted(-18, -14, 18, 10);
    painter.setPen(QPen(withAlpha(Colour::Gold, 200), 1.5));
    painter.setBrush(withAlpha(Colour::PaperLight, 170));
    painter.drawPath(roundedRect(panel, 10));
    // A faint line of verse in the panel's lower part, where few sub-menus reach.
    drawText(painter, panel.adjusted(0, 0, 0, -24), Qt::AlignHCenter | Qt::AlignBottom,
             QStringLiteral("腹有诗书气自华"), font(40, false, 14), withAlpha(Colour::InkBlue, 34));
    // Mirrored and rooted 16 pixels beyond the right edge, so it grows into the picture from
    // outside.
    drawPlumBranch(painter, QPointF(816, 74), 0.55, true, 8);
    return image;
}

// The sheet, the strip and the player's bar take their places from SampleLayout, so they follow
// when the controls move. The seal, branch and hills have fixed positions and would have to be
// moved by hand.
QImage PicturePainter::contentBackground() const
{
    QImage image = canvas();
    QPainter painter(&image);
    setupPainter(painter);
    const QRectF all = image.rect();
    drawPaper(painter, all, 13);
    // The rect limits the hills to the lower half, but the baseline of 500 still counts from the
    // top of the picture.
    drawLandscape(painter, QRectF(0, 300, 800, 300), 500, 41, 150);
    drawTitleBand(painter, 64, QStringLiteral("诗文阅读"), SampleContent::title());

    // A framed sheet around the text box, with a soft shadow.
    const QRectF sheet = QRectF(SampleLayout::textBox()).adjusted(-4, -4, 4, 4);
    painter.setPen(Qt::NoPen);
    // Six faint layers, largest first, make the soft edge: the outermost ring is covered once and
    // the middle six times, which adds up to about 13 percent black.
    for (int i = 6; i > 0; --i) {
        painter.setBrush(withAlpha(Qt::black, 6));
        painter.drawPath(roundedRect(sheet.translated(2, 3).adjusted(-i, -i, i, i), 6 + i));
    }
    // The sheet has the page's own background colour, so no seam shows between its 4 pixel margin
    // and the text box inside.
    painter.setBrush(QColor(SampleLayout::pageBackColour()));
    painter.setPen(QPen(Colour::Gold, 2));
    painter.drawPath(roundedRect(sheet, 4));

    // A strip behind the column buttons.
    const QRectF strip =
        QRectF(QRectF(SampleLayout::column(1)).topLeft(), QRectF(SampleLayout::runButton()).bottomRight())
            .adjusted(-2, -10, 2, 10);
    painter.setPen(QPen(withAlpha(Colour::Gold, 160), 1));
    painter.setBrush(withAlpha(Colour::PaperLight, 150));
    painter.drawPath(roundedRect(strip, 8));
    drawSeal(painter, QRectF(720, 390, 48, 48), QStringLiteral("雅韵"));
    drawPlumBranch(painter, QPointF(812, 452), 0.42, true, 10);

    // The dark bar under the player's controls.
    const QRectF bar = SampleLayout::playerBar();
    QLinearGradient barFill(bar.topLeft(), bar.bottomLeft());
    barFill.setColorAt(0, Colour::InkBlue.lighter(125));
    barFill.setColorAt(1, Colour::TealDark);
    painter.setPen(QPen(Colour::Gold, 1.5));
    painter.setBrush(barFill);
    painter.drawPath(roundedRect(bar, 10));
    return image;
}

// The opening picture, painted as a night sky. The text runs down the middle in bands: title to y
// = 300, subtitle to 340, the gold line at 352, and the verse from 362.
QImage PicturePainter::introPicture() const
{
    QImage image = canvas();
    QPainter painter(&image);
    setupPainter(painter);
    QLinearGradient night(0, 0, 0, 600);
    night.setColorAt(0, QColor(0x0f, 0x1d, 0x2c));
    night.setColorAt(0.6, QColor(0x24, 0x46, 0x5a));
    night.setColorAt(1, QColor(0x3a, 0x5c, 0x68));
    painter.fillRect(image.rect(), night);

    // The stars keep to the upper 300 pixels and come before the moon, so its disc and glow lie
    // over those near it.
    QRandomGenerator random(3);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 90; ++i) {
        painter.setBrush(withAlpha(Colour::Cream, 60 + random.bounded(150)));
        const double size = 0.6 + random.bounded(1.2);
        painter.drawEllipse(QPointF(random.bounded(800.0), random.bounded(300.0)), size, size);
    }
    drawMoon(painter, QPointF(610, 130), 58, QColor(0xf6, 0xe7, 0xb8));
    drawHills(painter, image.rect(), 430, 120, withAlpha(QColor(0x6c, 0x86, 0x92), 150), 51);
    // The nearer ridge is almost opaque and comes second, so it hides the foot of the far one.
    drawHills(painter, image.rect(), 500, 100, withAlpha(QColor(0x12, 0x24, 0x30), 230), 52);

    drawText(painter, QRectF(0, 180, 800, 120), Qt::AlignCenter, SampleContent::title(), font(96, true, 24),
             Colour::GoldLight, withAlpha(Qt::black, 160));
    drawText(painter, QRectF(0, 300, 800, 40), Qt::AlignCenter, SampleContent::subtitle(), font(24, false, 8),
             Colour::Cream);
    painter.setPen(QPen(withAlpha(Colour::Gold, 200), 1.2));
    painter.drawLine(QPointF(250, 352), QPointF(550, 352));
    drawText(painter, QRectF(0, 362, 800, 34), Qt::AlignCenter, QStringLiteral("但愿人长久　千里共婵娟"),
             font(19, false, 5), withAlpha(Colour::Cream, 210));
    drawSeal(painter, QRectF(632, 218, 48, 48), QStringLiteral("雅韵"));
    drawText(painter, QRectF(0, 560, 790, 30), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("示范作品 · 点击画面进入"), font(15, false, 2), withAlpha(Colour::Cream, 170));
    return image;
}

// The closing picture. Its horizon at y = 372 ties the parts together: the hills end there and the
// water begins there, so a change has to be made in both.
QImage PicturePainter::outroPicture() const
{
    QImage image = canvas();
    QPainter painter(&image);
    setupPainter(painter);
    QLinearGradient dusk(0, 0, 0, 600);
    dusk.setColorAt(0, QColor(0xf3, 0xd9, 0xb0));
    dusk.setColorAt(0.45, QColor(0xf7, 0xea, 0xd2));
    dusk.setColorAt(0.62, QColor(0xe9, 0xdd, 0xc6));
    dusk.setColorAt(1, QColor(0xb9, 0xc4, 0xc2));
    painter.fillRect(image.rect(), dusk);
    drawPaper(painter, QRectF(0, 0, 800, 600), 14);
    // At 90 of 255 this warm wash tints the paper and still lets the fibres through.
    painter.fillRect(image.rect(), withAlpha(QColor(0xf3, 0xd9, 0xb0), 90));

    // The moon reaches down to y = 394. The opaque water painted later covers it from 372 on,
    // which makes it look half set.
    drawMoon(painter, QPointF(400, 330), 64, withAlpha(Colour::Vermilion, 200));
    drawHills(painter, QRectF(0, 0, 800, 372), 380, 140, withAlpha(QColor(0x6c, 0x7e, 0x86), 140), 61);
    drawHills(painter, QRectF(0, 0, 800, 372), 392, 80, withAlpha(Colour::InkBlue, 170), 62);
    // Still water below the hills.
    QLinearGradient water(0, 372, 0, 600);
    water.setColorAt(0, QColor(0xd8, 0xd9, 0xcf));
    water.setColorAt(1, QColor(0x9f, 0xb3, 0xb5));
    painter.fillRect(QRectF(0, 372, 800, 228), water);
    painter.setPen(QPen(withAlpha(Colour::Vermilion, 90), 3));
    // The moon's reflection: bars centred below it at x = 400, each 12 narrower than the one
    // above, from 80 down to 20.
    for (int i = 0; i < 6; ++i)
        painter.drawLine(QPointF(360 + i * 6, 390 + i * 14), QPointF(440 - i * 6, 390 + i * 14));
    // Has to follow the water, which would otherwise cover the boat.
    drawBoat(painter, QPointF(560, 470), 1.2);
    drawPlumBranch(painter, QPointF(-12, -8), 0.9, false, 9);

    drawText(painter, QRectF(0, 90, 800, 110), Qt::AlignCenter, QStringLiteral("谢谢欣赏"), font(84, true, 20),
             Colour::Ink, withAlpha(Colour::Gold, 170));
    drawText(painter, QRectF(0, 196, 800, 36), Qt::AlignCenter, QStringLiteral("海内存知己　天涯若比邻"),
             font(22, false, 6), Colour::InkBlue);
    drawSeal(painter, QRectF(640, 120, 50, 50), QStringLiteral("再会"));
    drawText(painter, QRectF(0, 556, 780, 30), Qt::AlignRight | Qt::AlignVCenter,
             SampleContent::title() + QStringLiteral(" · ") + SampleContent::subtitle(), font(15, false, 2),
             withAlpha(Colour::Ink, 200));
    return image;
}

// The kind matters only while the button is not hot; hot buttons of both kinds share the red look.
QImage PicturePainter::button(const QImage& backdrop, const QRect& place, const QString& label, ButtonKind kind,
                              bool hot) const
{
    QImage image = backdropPiece(backdrop, place);
    QPainter painter(&image);
    setupPainter(painter);
    const QRectF body = QRectF(image.rect()).adjusted(1, 1, -1, -1);
    // A body 26 high gets a radius of 10; from about 31 on it stays at 12, so large buttons do not
    // turn into pills.
    const double radius = qMin(body.height() / 2.6, 12.0);

    QColor top = kind == ButtonKind::Action ? Colour::InkBlue.lighter(130) : Colour::Teal;
    QColor bottom = kind == ButtonKind::Action ? Colour::InkBlue : Colour::TealDark;
    QColor ring = Colour::Gold;
    QColor text = Colour::Cream;
    if (hot) {
        top = Colour::VermilionLight;
        bottom = Colour::VermilionDark;
        ring = Colour::GoldLight;
        text = Qt::white;
    }
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    painter.setPen(QPen(ring, hot ? 2 : 1.4));
    painter.setBrush(fill);
    painter.drawPath(roundedRect(body, radius));
    painter.setPen(QPen(withAlpha(Qt::white, hot ? 90 : 55), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(body.left() + radius, body.top() + 2.5), QPointF(body.right() - radius, body.top() + 2.5));

    // Half the height, at most 22 pixels, with letter spacing in proportion: a body 30 high gives
    // 15 pixel text with 1.8 between the letters. The label's width is not checked, so it has to
    // fit its place.
    const double size = qMin(body.height() * 0.5, 22.0);
    drawText(painter, body, Qt::AlignCenter, label, font(size, true, size * 0.12), text, withAlpha(Qt::black, 90));
    return image;
}

// Height sets the proportions here: the badge and both text sizes are derived from it, so a card
// can be made taller without other changes.
QImage PicturePainter::entryCard(const QImage& backdrop, const QRect& place, int number, const QString& title,
                                 const QString& byline, bool hot) const
{
    QImage image = backdropPiece(backdrop, place);
    QPainter painter(&image);
    setupPainter(painter);
    const QRectF body = QRectF(image.rect()).adjusted(1, 1, -1, -1);

    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, hot ? Colour::Teal : QColor(0xff, 0xfb, 0xf1));
    fill.setColorAt(1, hot ? Colour::TealDark : Colour::PaperMid);
    painter.setPen(QPen(hot ? Colour::GoldLight : withAlpha(Colour::Gold, 220), hot ? 2 : 1.2));
    painter.setBrush(fill);
    painter.drawPath(roundedRect(body, 8));

    // A square 8 less than the body's height, which makes the badge a circle: 28 across for a body
    // 36 high.
    const QRectF badge(body.left() + 6, body.top() + 4, body.height() - 8, body.height() - 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hot ? Colour::Vermilion : Colour::InkBlue);
    painter.drawEllipse(badge);
    drawText(painter, badge, Qt::AlignCenter, QString::number(number), font(badge.height() * 0.6, true), Colour::Cream);

    const QColor titleColour = hot ? Colour::Cream : Colour::Ink;
    const QColor bylineColour = hot ? Colour::GoldLight : Colour::Vermilion;
    // Begins 14 pixels right of the badge. Title and byline share this area from opposite sides,
    // so together they must fit its width.
    const QRectF textArea = body.adjusted(badge.width() + 20, 0, -16, 0);
    drawText(painter, textArea, Qt::AlignLeft | Qt::AlignVCenter, title, font(body.height() * 0.58, true, 2),
             titleColour);
    drawText(painter, textArea, Qt::AlignRight | Qt::AlignVCenter, byline, font(body.height() * 0.46, false, 1),
             bylineColour);
    return image;
}

QImage PicturePainter::progressTrack(const QImage& backdrop, const QRect& place, bool hot) const
{
    QImage image = backdropPiece(backdrop, place);
    QPainter painter(&image);
    setupPainter(painter);
    const double middle = image.height() / 2.0;
    // The groove is 8 high, centred, and stays 4 pixels clear of either end.
    const QRectF groove(4, middle - 4, image.width() - 8, 8);
    painter.setPen(QPen(hot ? Colour::GoldLight : withAlpha(Colour::Gold, 200), 1));
    painter.setBrush(withAlpha(Qt::black, hot ? 70 : 110));
    painter.drawPath(roundedRect(groove, 4));
    painter.setPen(QPen(withAlpha(Colour::Cream, hot ? 150 : 90), 1));
    // Nine marks divide the groove into tenths; the fifth, at the middle, is 5 long instead of 3.
    // They reach 9 pixels below the groove, so a low place would cut them off.
    for (int i = 1; i < 10; ++i) {
        const double x = groove.left() + groove.width() * i / 10.0;
        painter.drawLine(QPointF(x, groove.bottom() + 4), QPointF(x, groove.bottom() + (i == 5 ? 9 : 7)));
    }
    return image;
}

// The gradient runs from left to right, unlike the buttons' vertical one, which gives the knob a
// rounded, upright look.
QImage PicturePainter::knob(const QImage& backdrop, const QRect& place, bool hot) const
{
    QImage image = backdropPiece(backdrop, place);
    QPainter painter(&image);
    setupPainter(painter);
    const QRectF body = QRectF(image.rect()).adjusted(0.8, 0.8, -0.8, -0.8);
    QLinearGradient fill(body.topLeft(), body.topRight());
    fill.setColorAt(0, hot ? QColor(0xff, 0xf0, 0xc0) : Colour::GoldLight);
    fill.setColorAt(1, hot ? Colour::GoldLight : Colour::Gold.darker(115));
    painter.setPen(QPen(hot ? Colour::Vermilion : QColor(0x7a, 0x5c, 0x26), 1));
    painter.setBrush(fill);
    // Uses the shorter side, so the corners suit a narrow knob: a body 10 wide and 30 high gets a
    // radius of 4.
    painter.drawPath(roundedRect(body, qMin(body.width(), body.height()) / 2.5));
    painter.setPen(QPen(withAlpha(QColor(0x6a, 0x4c, 0x1c), 170), 1));
    // Three grip lines, 3.5 apart around the middle.
    for (int i = -1; i <= 1; ++i) {
        const double y = body.center().y() + i * 3.5;
        painter.drawLine(QPointF(body.left() + 2.5, y), QPointF(body.right() - 2.5, y));
    }
    return image;
}

QImage PicturePainter::volumeTrack(const QImage& backdrop, const QRect& place, bool hot) const
{
    QImage image = backdropPiece(backdrop, place);
    QPainter painter(&image);
    setupPainter(painter);
    const double w = image.width();
    const double h = image.height();
    // The wedge starts as a point on the left and rises to the right, to show that louder lies
    // that way. In a place 20 high its right side runs from 4 to 13.6.
    QPainterPath wedge(QPointF(4, h * 0.68));
    wedge.lineTo(w - 4, h * 0.68);
    wedge.lineTo(w - 4, h * 0.2);
    wedge.closeSubpath();
    QLinearGradient fill(0, 0, w, 0);
    // The left end is half clear, so the colour grows stronger along with the height.
    fill.setColorAt(0, withAlpha(hot ? Colour::VermilionLight : Colour::Teal.lighter(140), 120));
    fill.setColorAt(1, hot ? Colour::VermilionLight : Colour::Teal.lighter(160));
    painter.setPen(QPen(hot ? Colour::GoldLight : withAlpha(Colour::Gold, 210), 1));
    painter.setBrush(fill);
    painter.drawPath(wedge);
    return image;
}

QImage PicturePainter::playButton(const QImage& backdrop, const QRect& place, PlayLook look) const
{
    QImage image = backdropPiece(backdrop, place);
    QPainter painter(&image);
    setupPainter(painter);
    const QRectF area = image.rect();
    const bool playing = look == PlayLook::Playing;
    drawRoundControl(painter, area, playing ? Colour::VermilionLight : Colour::Teal.lighter(115),
                     playing ? Colour::VermilionDark : Colour::TealDark, Colour::Gold);

    painter.setPen(Qt::NoPen);
    painter.setBrush(Colour::Cream);
    const QPointF c = area.center();
    // The symbols are laid out for a button 36 wide, and s scales them: at 72 wide each measure
    // doubles.
    const double s = area.width() / 36.0;
    // Both helpers use the pen and brush set just above, so these must not change before the
    // switch.
    auto triangle = [&](double x, double halfHeight, double width) {
        QPainterPath path(QPointF(x, c.y() - halfHeight));
        path.lineTo(x + width, c.y());
        path.lineTo(x, c.y() + halfHeight);
        path.closeSubpath();
        painter.drawPath(path);
    };
    auto bars = [&](double x, double halfHeight, double barWidth, double gap) {
        painter.drawRect(QRectF(x, c.y() - halfHeight, barWidth, 2 * halfHeight));
        painter.drawRect(QRectF(x + barWidth + gap, c.y() - halfHeight, barWidth, 2 * halfHeight));
    };
    switch (look) {
    // The triangle spans -9 to 1 and the bars 3 to 10, so the pair together is nearly centred.
    case PlayLook::Ready: // play and pause together: the page's music is about to play
        triangle(c.x() - 9 * s, 7 * s, 10 * s);
        bars(c.x() + 3 * s, 6 * s, 2.5 * s, 2 * s);
        break;
    case PlayLook::Playing:
        // Bars from -6 to -2 and from 2 to 6, even on both sides.
        bars(c.x() - 6 * s, 8 * s, 4 * s, 4 * s);
        break;
    case PlayLook::Paused:
        // Spans -5 to 9 and not -7 to 7, because a triangle's weight lies towards its flat side;
        // this puts its centroid close to the middle.
        triangle(c.x() - 5 * s, 9 * s, 14 * s);
        break;
    }
    return image;
}

// When inactive, both the disc and the square are dimmed, so the button reads as having nothing to
// stop.
QImage PicturePainter::stopButton(const QImage& backdrop, const QRect& place, bool active) const
{
    QImage image = backdropPiece(backdrop, place);
    QPainter painter(&image);
    setupPainter(painter);
    const QRectF area = image.rect();
    if (active)
        drawRoundControl(painter, area, Colour::VermilionLight, Colour::VermilionDark, Colour::GoldLight);
    else
        drawRoundControl(painter, area, QColor(0x5d, 0x70, 0x78), QColor(0x34, 0x44, 0x4c),
                         withAlpha(Colour::Gold, 170));
    // The square scales with the button: 16 on one that is 50 wide.
    const double side = area.width() * 0.32;
    painter.setPen(Qt::NoPen);
    painter.setBrush(active ? Colour::Cream : withAlpha(Colour::Cream, 170));
    painter.drawPath(roundedRect(QRectF(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), 1.5));
    return image;
}

QImage PicturePainter::muteButton(const QImage& backdrop, const QRect& place, MuteLook look) const
{
    QImage image = backdropPiece(backdrop, place);
    QPainter painter(&image);
    setupPainter(painter);
    const QRectF area = image.rect();
    switch (look) {
    case MuteLook::SoundOn:
        drawRoundControl(painter, area, Colour::Teal.lighter(115), Colour::TealDark, Colour::Gold);
        break;
    case MuteLook::Hot:
        drawRoundControl(painter, area, Colour::VermilionLight, Colour::VermilionDark, Colour::GoldLight);
        break;
    case MuteLook::Muted:
        drawRoundControl(painter, area, QColor(0x6a, 0x6a, 0x6a), QColor(0x3c, 0x3c, 0x40),
                         withAlpha(Colour::Gold, 150));
        break;
    }
    // The symbol is laid out for a button 30 wide.
    const double s = area.width() / 30.0;
    // The speaker sits 3 units left of the middle to make room for the waves or the cross, so that
    // the whole symbol looks centred.
    const QPointF o = area.center() + QPointF(-3 * s, 0);
    QPainterPath speaker(o + QPointF(-6 * s, -3 * s));
    speaker.lineTo(o + QPointF(-2 * s, -3 * s));
    speaker.lineTo(o + QPointF(3 * s, -7.5 * s));
    speaker.lineTo(o + QPointF(3 * s, 7.5 * s));
    speaker.lineTo(o + QPointF(-2 * s, 3 * s));
    speaker.lineTo(o + QPointF(-6 * s, 3 * s));
    speaker.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colour::Cream);
    painter.drawPath(speaker);

    painter.setBrush(Qt::NoBrush);
    if (look == MuteLook::Muted) {
        painter.setPen(QPen(QColor(0xff, 0x9a, 0x84), 1.8 * s, Qt::SolidLine, Qt::RoundCap));
        // The cross starts 5.5 units right of o, clear of the cone, which ends at 3.
        const QPointF x = o + QPointF(8.5 * s, 0);
        painter.drawLine(x + QPointF(-3 * s, -3 * s), x + QPointF(3 * s, 3 * s));
        painter.drawLine(x + QPointF(-3 * s, 3 * s), x + QPointF(3 * s, -3 * s));
    } else {
        painter.setPen(QPen(Colour::Cream, 1.5 * s, Qt::SolidLine, Qt::RoundCap));
        for (int wave = 1; wave <= 2; ++wave) {
            const double r = 3.5 * s * wave;
            // Quarter circles from -45 to 45 degrees, facing right around the middle of the cone's
            // mouth, with radii of 3.5 and 7 units.
            painter.drawArc(QRectF(o.x() + 3 * s - r, o.y() - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
        }
    }
    return image;
}
