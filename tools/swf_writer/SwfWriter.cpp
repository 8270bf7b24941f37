#include "SwfWriter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int TwipsPerPixel = 20;
constexpr quint16 ShapeId = 1;
constexpr quint16 Depth = 1;

enum TagCode : quint16 {
    TagEnd = 0,
    TagShowFrame = 1,
    TagDefineShape = 2,
    TagSetBackgroundColor = 9,
    TagPlaceObject2 = 26,
    TagFileAttributes = 69,
};

// Fields narrower than a byte are packed most significant bit first.
class BitWriter {
public:
    void unsignedBits(quint32 value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_current = quint8((m_current << 1) | ((value >> i) & 1u));
            if (++m_used == 8)
                flush();
        }
    }
    void signedBits(qint32 value, int count) { unsignedBits(quint32(value), count); }
    void align()
    {
        if (m_used > 0) {
            m_current = quint8(m_current << (8 - m_used));
            flush();
        }
    }
    QByteArray take()
    {
        align();
        return std::exchange(m_bytes, {});
    }

private:
    void flush()
    {
        m_bytes.append(char(m_current));
        m_current = 0;
        m_used = 0;
    }

    QByteArray m_bytes;
    quint8 m_current = 0;
    int m_used = 0;
};

// Bits a two's complement field needs to hold value (at least 1).
int signedBitsFor(qint32 value)
{
    int bits = 1;
    while (value < -(qint64(1) << (bits - 1)) || value >= (qint64(1) << (bits - 1)))
        ++bits;
    return bits;
}

int signedBitsFor(std::initializer_list<qint32> values)
{
    int bits = 1;
    for (qint32 v : values)
        bits = std::max(bits, signedBitsFor(v));
    return bits;
}

void appendU16(QByteArray& out, quint16 value)
{
    out.append(char(value & 0xff));
    out.append(char(value >> 8));
}

void appendU32(QByteArray& out, quint32 value)
{
    appendU16(out, quint16(value & 0xffff));
    appendU16(out, quint16(value >> 16));
}

void appendRgb(QByteArray& out, quint32 rgb)
{
    out.append(char((rgb >> 16) & 0xff));
    out.append(char((rgb >> 8) & 0xff));
    out.append(char(rgb & 0xff));
}

QByteArray rect(qint32 xMin, qint32 xMax, qint32 yMin, qint32 yMax)
{
    BitWriter bits;
    const int n = signedBitsFor({xMin, xMax, yMin, yMax});
    bits.unsignedBits(quint32(n), 5);
    for (qint32 v : {xMin, xMax, yMin, yMax})
        bits.signedBits(v, n);
    return bits.take();
}

// A matrix that only translates.
QByteArray translation(qint32 x, qint32 y)
{
    BitWriter bits;
    bits.unsignedBits(0, 1); // no scale
    bits.unsignedBits(0, 1); // no rotation
    const int n = signedBitsFor({x, y});
    bits.unsignedBits(quint32(n), 5);
    bits.signedBits(x, n);
    bits.signedBits(y, n);
    return bits.take();
}

void appendTag(QByteArray& out, quint16 code, const QByteArray& body)
{
    if (body.size() < 0x3f) {
        appendU16(out, quint16((code << 6) | body.size()));
    } else {
        appendU16(out, quint16((code << 6) | 0x3f));
        appendU32(out, quint32(body.size()));
    }
    out.append(body);
}

void straightEdge(BitWriter& bits, qint32 dx, qint32 dy)
{
    const int n = std::max(2, signedBitsFor({dx, dy}));
    bits.unsignedBits(1, 1); // edge record
    bits.unsignedBits(1, 1); // straight
    bits.unsignedBits(quint32(n - 2), 4);
    bits.unsignedBits(1, 1); // general line: both deltas follow
    bits.signedBits(dx, n);
    bits.signedBits(dy, n);
}

// The rectangle is centred on the shape's origin, so the placement matrix positions its centre.
QByteArray defineShape(const SwfAnimation& a)
{
    const qint32 w = a.shape.width() * TwipsPerPixel;
    const qint32 h = a.shape.height() * TwipsPerPixel;
    const qint32 left = -w / 2;
    const qint32 top = -h / 2;

    QByteArray body;
    appendU16(body, ShapeId);
    body.append(rect(left, left + w, top, top + h));
    body.append(char(1)); // one fill style
    body.append(char(0)); // solid
    appendRgb(body, a.fillRgb);
    body.append(char(0)); // no line styles

    BitWriter bits;
    bits.unsignedBits(1, 4); // fill style index bits
    bits.unsignedBits(0, 4); // line style index bits
    // Style change: move to the top-left corner and fill on the right of the edges, which is the
    // inside of a path drawn clockwise on a y-down stage.
    bits.unsignedBits(0, 1);
    bits.unsignedBits(0, 1); // new styles
    bits.unsignedBits(0, 1); // line style
    bits.unsignedBits(1, 1); // fill style 1
    bits.unsignedBits(0, 1); // fill style 0
    bits.unsignedBits(1, 1); // move to
    const int moveBits = signedBitsFor({left, top});
    bits.unsignedBits(quint32(moveBits), 5);
    bits.signedBits(left, moveBits);
    bits.signedBits(top, moveBits);
    bits.unsignedBits(1, 1);
    straightEdge(bits, w, 0);
    straightEdge(bits, 0, h);
    straightEdge(bits, -w, 0);
    straightEdge(bits, 0, -h);
    bits.unsignedBits(0, 6); // end of shape
    body.append(bits.take());
    return body;
}

QByteArray placeObject(bool first, qint32 x, qint32 y)
{
    enum : quint8 { Move = 0x01, HasCharacter = 0x02, HasMatrix = 0x04 };
    QByteArray body;
    body.append(char(first ? (HasCharacter | HasMatrix) : (Move | HasMatrix)));
    appendU16(body, Depth);
    if (first)
        appendU16(body, ShapeId);
    body.append(translation(x, y));
    return body;
}

} // namespace

QString validateSwfAnimation(const SwfAnimation& a)
{
    auto sideOk = [](int v) { return v >= 1 && v <= SwfMaxStageSide; };
    if (!sideOk(a.stage.width()) || !sideOk(a.stage.height()))
        return QStringLiteral("stage size must be 1..%1 pixels a side").arg(SwfMaxStageSide);
    if (a.shape.width() < 1 || a.shape.height() < 1 || a.shape.width() > a.stage.width() ||
        a.shape.height() > a.stage.height())
        return QStringLiteral("shape size must be at least 1 pixel and fit the stage");
    if (a.frames < 1 || a.frames > SwfMaxFrames)
        return QStringLiteral("frame count must be 1..%1").arg(SwfMaxFrames);
    // The rate is stored as 8.8 fixed point.
    if (!(a.framesPerSecond >= 1.0 / 256 && a.framesPerSecond <= 255))
        return QStringLiteral("frame rate must be above 0 and at most 255");
    if (a.fillRgb > 0xffffff || a.backgroundRgb > 0xffffff)
        return QStringLiteral("colours are 24-bit RGB");
    return {};
}

QByteArray writeSwf(const SwfAnimation& a)
{
    if (!validateSwfAnimation(a).isEmpty())
        return {};

    QByteArray tags;
    appendTag(tags, TagFileAttributes, QByteArray(4, '\0')); // ActionScript 1/2, no network
    {
        QByteArray color;
        appendRgb(color, a.backgroundRgb);
        appendTag(tags, TagSetBackgroundColor, color);
    }
    appendTag(tags, TagDefineShape, defineShape(a));

    // The centre travels between the two positions where the shape just touches the stage's sides.
    const qint32 minX = a.shape.width() * TwipsPerPixel / 2;
    const qint32 maxX = (a.stage.width() - a.shape.width()) * TwipsPerPixel + minX;
    const qint32 y = a.stage.height() * TwipsPerPixel / 2;
    for (int frame = 0; frame < a.frames; ++frame) {
        const qint32 x = a.frames == 1 ? minX : minX + qint32(qint64(maxX - minX) * frame / (a.frames - 1));
        appendTag(tags, TagPlaceObject2, placeObject(frame == 0, x, y));
        appendTag(tags, TagShowFrame, {});
    }
    appendTag(tags, TagEnd, {});

    QByteArray header("FWS");
    header.append(char(10)); // version
    const QByteArray frameRect = rect(0, a.stage.width() * TwipsPerPixel, 0, a.stage.height() * TwipsPerPixel);
    const qint64 length = 8 + frameRect.size() + 4 + tags.size();
    appendU32(header, quint32(length));
    header.append(frameRect);
    appendU16(header, quint16(std::lround(a.framesPerSecond * 256)));
    appendU16(header, quint16(a.frames));
    return header + tags;
}
