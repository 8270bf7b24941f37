#include "PageTextBox.h"

namespace {

bool endsLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

bool hasLongLine(const QString& text, qsizetype longest)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        run = endsLine(c) ? 0 : run + 1;
        if (run > longest)
            return true;
    }
    return false;
}

} // namespace

PageTextBox::PageTextBox(const QString& name, QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(name);
    setAccessibleName(name);
}

void PageTextBox::setPageText(const QString& text)
{
    setPlainText(withBoundedLines(text));
}

QString PageTextBox::withBoundedLines(const QString& text, qsizetype longest)
{
    if (longest < 2 || !hasLongLine(text, longest))
        return text;
    QString bounded;
    bounded.reserve(text.size() + text.size() / longest + 1);
    qsizetype copied = 0;
    qsizetype lineStart = 0;
    qsizetype lastBlank = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (endsLine(c)) {
            lineStart = i + 1;
            lastBlank = -1;
            continue;
        }
        if (c.isSpace())
            lastBlank = i;
        if (i - lineStart < longest)
            continue;
        // Break after a blank in the second half of the line, else right here, never inside a surrogate pair.
        qsizetype at = lastBlank > lineStart + longest / 2 ? lastBlank + 1 : i;
        if (text.at(at - 1).isHighSurrogate())
            --at;
        bounded += QStringView(text).mid(copied, at - copied);
        bounded += u'\n';
        copied = at;
        lineStart = at;
        lastBlank = -1;
    }
    bounded += QStringView(text).mid(copied);
    return bounded;
}
