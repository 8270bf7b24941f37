#pragma once

#include <QPlainTextEdit>

// The multi-line edit box of a page. Qt lays a paragraph out whole, however little of it shows, so one
// unbroken run of millions of characters would hold the UI for minutes: a line longer than any page holds
// is shown broken into pieces, preferably after a blank. Text with shorter lines shows exactly as given.
class PageTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr qsizetype LongestLine = 4096;

    PageTextBox(const QString& name, QWidget* parent);

    void setPageText(const QString& text);

    // text with a line end added wherever a line would run past longest characters.
    static QString withBoundedLines(const QString& text, qsizetype longest = LongestLine);
};
