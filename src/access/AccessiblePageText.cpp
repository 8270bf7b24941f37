/*
 * Lets assistive technology read, select and edit a page's text box through Qt's text interfaces.
 * No state is kept here: calls go to the widget or its document afresh. Offsets are document
 * positions, clamped to 0..characterCount() before they move a cursor. Line requests follow the
 * lines as drawn, other boundaries use Qt's own search, and all three editing calls end in
 * replaceText, which leaves a read-only box alone.
 */
#include "AccessiblePageText.h"

#include "PageTextBox.h"

#include <QTextCursor>
#include <QTextDocument>

AccessiblePageText::AccessiblePageText(PageTextBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

PageTextBox* AccessiblePageText::box() const
{
    // The cast holds because the constructor accepts only a PageTextBox.
    return static_cast<PageTextBox*>(widget());
}

QString AccessiblePageText::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name)
        return box()->spokenName();
    if (kind == QAccessible::Value)
        return box()->toPlainText();
    return QAccessibleWidget::text(kind);
}

QAccessible::State AccessiblePageText::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    state.editable = !box()->isReadOnly();
    state.readOnly = box()->isReadOnly();
    return state;
}

void* AccessiblePageText::interface_cast(QAccessible::InterfaceType type)
{
    // The cast picks the matching base subobject; a bare this passed through void* would point the
    // caller at the wrong one.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

// Without a selection, or for an index other than 0, both offsets stay 0.
void AccessiblePageText::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = box()->textCursor();
    if (selectionIndex == 0 && cursor.hasSelection()) {
        *startOffset = cursor.selectionStart();
        *endOffset = cursor.selectionEnd();
    }
}

int AccessiblePageText::selectionCount() const
{
    return box()->textCursor().hasSelection() ? 1 : 0;
}

void AccessiblePageText::addSelection(int startOffset, int endOffset)
{
    // The box holds a single selection, so adding one replaces whatever was selected.
    setSelection(0, startOffset, endOffset);
}

void AccessiblePageText::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = box()->textCursor();
    cursor.clearSelection();
    // textCursor() returns a copy, so the change shows only once it is set back.
    box()->setTextCursor(cursor);
}

void AccessiblePageText::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    const int count = characterCount();
    QTextCursor cursor = box()->textCursor();
    // The first call places the anchor and the second drags the caret: offsets 5 and 2 select the
    // same text as 2 and 5, but leave the caret at 2.
    cursor.setPosition(qBound(0, startOffset, count));
    cursor.setPosition(qBound(0, endOffset, count), QTextCursor::KeepAnchor);
    box()->setTextCursor(cursor);
}

int AccessiblePageText::cursorPosition() const
{
    return box()->textCursor().position();
}

void AccessiblePageText::setCursorPosition(int position)
{
    QTextCursor cursor = box()->textCursor();
    cursor.setPosition(qBound(0, position, characterCount()));
    box()->setTextCursor(cursor);
}

QString AccessiblePageText::text(int startOffset, int endOffset) const
{
    const QString all = box()->document()->toPlainText();
    startOffset = qBound(0, startOffset, int(all.size()));
    // A negative end means the end of the text, and an end before the start gives an empty string.
    // In ten characters, 4 and -1 return the last six; 8 and 3 return nothing.
    endOffset = endOffset < 0 ? int(all.size()) : qBound(startOffset, endOffset, int(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

QString AccessiblePageText::lineText(int start, int end, int* startOffset, int* endOffset) const
{
    *startOffset = start;
    *endOffset = end;
    return text(start, end);
}

QString AccessiblePageText::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const
{
    if (boundaryType != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    const auto [start, end] = box()->drawnLineAt(qBound(0, offset, characterCount()));
    return lineText(start, end, startOffset, endOffset);
}

QString AccessiblePageText::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                             int* endOffset) const
{
    if (boundaryType != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
    const int lineStart = box()->drawnLineAt(qBound(0, offset, characterCount())).first;
    // The first line has none before it, which is reported as -1 for both offsets and an empty
    // string.
    if (lineStart == 0) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // The character just before this line's start lies on the previous line, so looking it up
    // gives that line's bounds.
    const auto [start, end] = box()->drawnLineAt(lineStart - 1);
    return lineText(start, end, startOffset, endOffset);
}

QString AccessiblePageText::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const
{
    if (boundaryType != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
    const int lineEnd = box()->drawnLineAt(qBound(0, offset, characterCount())).second;
    if (lineEnd >= characterCount()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // A line's end offset serves as the start of the next: if the current line is 0 to 10, the
    // lookup at 10 finds the following one.
    const auto [start, end] = box()->drawnLineAt(lineEnd);
    return lineText(start, end, startOffset, endOffset);
}

int AccessiblePageText::characterCount() const
{
    // QTextDocument also counts its final paragraph separator, so an empty document reports 1 and
    // this gives 0.
    return box()->document()->characterCount() - 1;
}

QRect AccessiblePageText::characterRect(int offset) const
{
    const QRect place = box()->characterPlace(offset);
    if (place.isEmpty())
        return {};
    // The place is in viewport coordinates, while accessibility clients expect screen coordinates.
    return QRect(box()->viewport()->mapToGlobal(place.topLeft()), place.size());
}

int AccessiblePageText::offsetAtPoint(const QPoint& point) const
{
    const QPoint inView = box()->viewport()->mapFromGlobal(point);
    // Checked first because cursorForPosition would return the nearest position even for a point
    // outside the view.
    if (!box()->viewport()->rect().contains(inView))
        return -1;
    return box()->cursorForPosition(inView).position();
}

void AccessiblePageText::scrollToSubstring(int startIndex, int endIndex)
{
    QTextCursor cursor = box()->textCursor();
    const int count = characterCount();
    // The end is scrolled into view first and the start last, so the start wins when both don't
    // fit. This moves the caret to the start and drops any selection.
    cursor.setPosition(qBound(0, endIndex, count));
    box()->setTextCursor(cursor);
    box()->ensureCursorVisible();
    cursor.setPosition(qBound(0, startIndex, count));
    box()->setTextCursor(cursor);
    box()->ensureCursorVisible();
}

QString AccessiblePageText::attributes(int, int* startOffset, int* endOffset) const
{
    // One font and colour for the whole page.
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void AccessiblePageText::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void AccessiblePageText::insertText(int offset, const QString& text)
{
    replaceText(offset, offset, text);
}

void AccessiblePageText::replaceText(int startOffset, int endOffset, const QString& text)
{
    if (box()->isReadOnly())
        return;
    const int count = characterCount();
    // A separate cursor on the document, so the box's own selection is not what gets replaced.
    // Inserting text over the selected range removes that range; equal offsets make it a plain
    // insertion and empty text a plain deletion.
    QTextCursor cursor(box()->document());
    cursor.setPosition(qBound(0, startOffset, count));
    cursor.setPosition(qBound(0, endOffset, count), QTextCursor::KeepAnchor);
    cursor.insertText(text);
}
