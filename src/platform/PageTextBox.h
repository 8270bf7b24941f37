#pragma once

#include <QPlainTextEdit>

// The multi-line edit box of a page. Qt lays a paragraph out whole, however little of it shows, and spends
// several microseconds on every paragraph of a document: one unbroken run of millions of characters, or a
// million short lines, would hold the UI for minutes. So the box holds paragraphs of bounded size: line
// ends inside a paragraph become line separators, which show and read back as line ends, and a line longer
// than a paragraph is broken, preferably after a blank.
//
// The reader can enlarge the text: a zoom in percent scales the page's own font, and with it the line
// spacing; the box keeps its place and size.
class PageTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr qsizetype LongestParagraph = 4096;
    // Bodies of text far beyond any reading size would only fill the glyph cache.
    static constexpr int LargestPoints = 200;

    PageTextBox(const QString& name, QWidget* parent);

    void setPageText(const QString& text);

    // The page's own font, shown at zoom percent.
    void setBaseFont(const QFont& font, int zoomPercent);
    QFont baseFont() const { return m_baseFont; }
    // Zoom in percent; a value between the steps is taken as it is.
    int textZoom() const { return m_zoom; }
    void setTextZoom(int percent);
    // One step larger (direction 1) or smaller (-1), within the steps; returns the new zoom.
    int stepTextZoom(int direction);

    // text laid out in paragraphs of at most longest characters; shorter texts stay as they are.
    static QString withBoundedParagraphs(const QString& text, qsizetype longest = LongestParagraph);

private:
    QFont m_baseFont;
    int m_zoom = 100;
};
