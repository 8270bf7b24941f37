#include "PageTextBox.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <array>

namespace {

constexpr std::array ZoomSteps{50, 67, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300, 400};

bool endsLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// Calls visit(line, its line end) for every line of text; the last line has an empty end.
template <typename Visit> void forEachLine(QStringView text, Visit visit)
{
    qsizetype start = 0;
    while (true) {
        qsizetype end = start;
        while (end < text.size() && !endsLine(text.at(end)))
            ++end;
        if (end == text.size()) {
            visit(text.sliced(start), QStringView());
            return;
        }
        // "\r\n" is one line end, as the box itself reads it.
        const qsizetype next =
            end + (text.at(end) == u'\r' && end + 1 < text.size() && text.at(end + 1) == u'\n' ? 2 : 1);
        visit(text.sliced(start, end - start), text.sliced(end, next - end));
        start = next;
    }
}

struct LineShape {
    qsizetype lines = 1;
    qsizetype longest = 0;
};

// The number of lines of text and the length of its longest, as forEachLine sees them. Every page passes
// here on its way to the box, so it is one plain loop.
LineShape lineShapeOf(QStringView text)
{
    LineShape shape;
    const char16_t* const chars = text.utf16();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i];
        if (c > u'\r' && c != QChar::ParagraphSeparator)
            continue;
        if (c != u'\n' && c != u'\r' && c != QChar::ParagraphSeparator)
            continue;
        shape.longest = std::max(shape.longest, i - start);
        ++shape.lines;
        if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    shape.longest = std::max(shape.longest, size - start);
    return shape;
}

// Where line is cut so that no run of it without a break opportunity is longer than longest; never inside a
// surrogate pair. A line with an opportunity at least every longest characters is not cut at all.
QList<qsizetype> cutsOf(QStringView line, qsizetype longest)
{
    QList<qsizetype> cuts;
    if (line.size() <= longest)
        return cuts;
    QTextBoundaryFinder opportunities(QTextBoundaryFinder::Line, line);
    qsizetype last = 0;
    for (qsizetype next = opportunities.toNextBoundary(); next > 0; next = opportunities.toNextBoundary()) {
        while (next - last > longest) {
            qsizetype at = last + longest;
            if (line.at(at - 1).isHighSurrogate())
                --at;
            cuts.append(at);
            last = at;
        }
        last = next;
    }
    return cuts;
}

// Calls add for each piece of line between its cuts.
template <typename Add> void forEachPiece(QStringView line, qsizetype longest, Add add)
{
    qsizetype from = 0;
    for (qsizetype cut : cutsOf(line, longest)) {
        add(line.sliced(from, cut - from));
        from = cut;
    }
    add(line.sliced(from));
}

} // namespace

PageTextBox::PageTextBox(const QString& name, QWidget* parent) : QPlainTextEdit(parent), m_baseFont(font())
{
    setObjectName(name);
    // Tab leaves the box for the buttons instead of typing a tab into a text that is never kept.
    setTabChangesFocus(true);
}

void PageTextBox::setBaseFont(const QFont& font, int zoomPercent)
{
    m_baseFont = font;
    setTextZoom(zoomPercent);
}

void PageTextBox::setTextZoom(int percent)
{
    m_zoom = std::clamp(percent, ZoomSteps.front(), ZoomSteps.back());
    QFont zoomed = m_baseFont;
    if (m_zoom != 100 && m_baseFont.pointSizeF() > 0)
        zoomed.setPointSizeF(qMin(m_baseFont.pointSizeF() * m_zoom / 100, qreal(LargestPoints)));
    setFont(zoomed);
}

int PageTextBox::stepTextZoom(int direction)
{
    int target = m_zoom;
    if (direction > 0) {
        const auto* larger = std::upper_bound(ZoomSteps.begin(), ZoomSteps.end(), m_zoom);
        target = larger == ZoomSteps.end() ? ZoomSteps.back() : *larger;
    } else if (direction < 0) {
        const auto* smaller = std::lower_bound(ZoomSteps.begin(), ZoomSteps.end(), m_zoom);
        target = smaller == ZoomSteps.begin() ? ZoomSteps.front() : *(smaller - 1);
    }
    setTextZoom(target);
    return m_zoom;
}

void PageTextBox::setPageText(const QString& text)
{
    setPlainText(withBoundedParagraphs(text));
}

QString PageTextBox::withBoundedParagraphs(const QString& text, qsizetype longest, qsizetype most)
{
    if (longest < 2)
        return text;
    const QStringView all(text);
    const LineShape shape = lineShapeOf(all);
    const qsizetype lines = shape.lines;
    if (shape.longest <= longest && lines <= most)
        return text;

    QString bounded;
    bounded.reserve(text.size() + text.size() / longest + 1);
    if (lines <= most) {
        // The page's own line ends stay; a cut adds one.
        forEachLine(all, [&](QStringView line, QStringView end) {
            bool first = true;
            forEachPiece(line, longest, [&](QStringView piece) {
                if (!first)
                    bounded += u'\n';
                first = false;
                bounded += piece;
            });
            bounded += end;
        });
        return bounded;
    }

    // Lines gathered into paragraphs of up to longest characters; a longer piece is a paragraph of its own.
    qsizetype paragraph = -1; // characters in the open paragraph; none open yet
    auto add = [&](QStringView piece) {
        if (paragraph >= 0 && paragraph + 1 + piece.size() <= longest) {
            bounded += QChar::LineSeparator;
            paragraph += 1 + piece.size();
        } else {
            if (paragraph >= 0)
                bounded += u'\n';
            paragraph = piece.size();
        }
        bounded += piece;
    };
    forEachLine(all, [&](QStringView line, QStringView) { forEachPiece(line, longest, add); });
    return bounded;
}

QRect PageTextBox::characterPlace(int offset) const
{
    const QTextBlock block = document()->findBlock(offset);
    if (offset < 0 || !block.isValid() || !block.layout())
        return {};
    const QTextLayout* layout = block.layout();
    const int inBlock = offset - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid())
        return {};
    // Each block lays out its lines from its own top; the block's place in the view puts them where drawn.
    const QPointF blockTop = blockBoundingGeometry(block).translated(contentOffset()).topLeft();
    const qreal left = line.cursorToX(inBlock);
    qreal right = inBlock < line.textStart() + line.textLength() ? line.cursorToX(inBlock + 1) : left;
    if (right <= left)
        right = left + fontMetrics().averageCharWidth();
    return QRectF(blockTop.x() + left, blockTop.y() + line.y(), right - left, line.height()).toAlignedRect();
}

std::pair<int, int> PageTextBox::drawnLineAt(int offset) const
{
    const QTextBlock block = document()->findBlock(offset);
    if (offset < 0 || !block.isValid() || !block.layout())
        return {offset, offset};
    const QTextLine line = block.layout()->lineForTextPosition(offset - block.position());
    if (!line.isValid())
        return {block.position(), block.position() + block.length() - 1};
    const int start = block.position() + line.textStart();
    int end = start + line.textLength();
    // The block's last line takes its line end with it.
    if (line.lineNumber() == block.layout()->lineCount() - 1)
        end = block.position() + block.length();
    return {start, qMin(end, document()->characterCount() - 1)};
}
