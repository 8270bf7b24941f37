#include "HitSelection.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

bool selectHit(QPlainTextEdit* edit, const FoldedQuery& query, int ordinal)
{
    // The document's plain text holds one character per cursor position, a paragraph end as a line end.
    const QString text = edit->document()->toPlainText();
    const QList<TextHit> hits = findHits(text, query, qsizetype(ordinal) + 1);
    if (ordinal < 0 || ordinal >= hits.size())
        return false;
    QTextCursor cursor(edit->document());
    cursor.setPosition(int(hits[ordinal].start));
    cursor.setPosition(int(hits[ordinal].end), QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
    return true;
}
