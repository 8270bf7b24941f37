#include "PageTextBox.h"

namespace {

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

PageTextBox::PageTextBox(const QString& name, QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(name);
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
