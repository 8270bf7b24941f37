#pragma once

#include <QPlainTextEdit>

#include <utility>

// The multi-line edit box of a page. Qt lays a paragraph out whole, however little of it shows; a run with no
// line-break opportunity costs it time that grows with the square of the run's length, and every paragraph of
// a document costs a few microseconds. So an unbroken run of millions of characters, or a million short lines,
// would hold the UI for minutes. The box shows a page as it is written, with two exceptions: a run longer
// than a paragraph that offers no break opportunity is cut by line ends, and a page of very many lines has its
// lines gathered into paragraphs joined by line separators, which show and read back as line ends.
//
// The reader can enlarge the text: a zoom in percent scales the page's own font, and with it the line
// spacing; the box keeps its place and size.
class PageTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    // The longest run without a break opportunity that the box shows unbroken.
    static constexpr qsizetype LongestParagraph = 4096;
    // Up to this many lines, each line of a page is a paragraph of its own.
    static constexpr qsizetype MostParagraphs = 10000;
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

    // text with its runs without a break opportunity cut at most longest characters apart, and with its lines
    // gathered into paragraphs of up to longest characters when it has more than most lines; any other text
    // is returned as it is.
    static QString withBoundedParagraphs(const QString& text, qsizetype longest = LongestParagraph,
                                         qsizetype most = MostParagraphs);

    // The name a screen reader gives the box.
    QString spokenName() const { return m_spokenName; }
    void setSpokenName(const QString& name) { m_spokenName = name; }
    // Where the character at offset is drawn, in viewport coordinates; empty for an offset outside the text.
    QRect characterPlace(int offset) const;
    // The drawn line holding offset: its first offset and the offset after its last character.
    std::pair<int, int> drawnLineAt(int offset) const;

private:
    QFont m_baseFont;
    int m_zoom = 100;
    QString m_spokenName;
};
