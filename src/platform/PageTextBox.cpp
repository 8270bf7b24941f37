#include "PageTextBox.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array ZoomSteps{50, 67, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300, 400};

bool endsLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// Where a line longer than longest is cut: after the last blank of its second half, else at longest,
// never inside a surrogate pair.
qsizetype cutAt(QStringView line, qsizetype longest)
{
    qsizetype at = longest;
    for (qsizetype i = longest - 1; i >= longest / 2; --i) {
        if (line.at(i).isSpace()) {
            at = i + 1;
            break;
        }
    }
    if (line.at(at - 1).isHighSurrogate())
        --at;
    return at;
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

QString PageTextBox::withBoundedParagraphs(const QString& text, qsizetype longest)
{
    if (text.size() <= longest || longest < 2)
        return text;
    QString bounded;
    bounded.reserve(text.size() + text.size() / longest + 1);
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

    const QStringView all(text);
    qsizetype start = 0;
    while (true) {
        qsizetype end = start;
        while (end < all.size() && !endsLine(all.at(end)))
            ++end;
        QStringView line = all.mid(start, end - start);
        while (line.size() > longest) {
            const qsizetype at = cutAt(line, longest);
            add(line.left(at));
            line = line.mid(at);
        }
        add(line);
        if (end == all.size())
            break;
        // "\r\n" is one line end, as the box itself reads it.
        start = end + (all.at(end) == u'\r' && end + 1 < all.size() && all.at(end + 1) == u'\n' ? 2 : 1);
    }
    return bounded;
}
