#pragma once

#include <QPlainTextEdit>

// The multi-line edit box of a page. Qt lays a paragraph out whole, however little of it shows, and spends
// several microseconds on every paragraph of a document: one unbroken run of millions of characters, or a
// million short lines, would hold the UI for minutes. So the box holds paragraphs of bounded size: line
// ends inside a paragraph become line separators, which show and read back as line ends, and a line longer
// than a paragraph is broken, preferably after a blank.
class PageTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr qsizetype LongestParagraph = 4096;

    PageTextBox(const QString& name, QWidget* parent);

    void setPageText(const QString& text);

    // text laid out in paragraphs of at most longest characters; shorter texts stay as they are.
    static QString withBoundedParagraphs(const QString& text, qsizetype longest = LongestParagraph);
};
