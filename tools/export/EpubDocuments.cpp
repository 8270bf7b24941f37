/*
 * Writes the text documents of an EPUB 3 package from a Book: container, package document,
 * navigation, cover page, style sheet and one XHTML document per page. They are joined by shared
 * names: pageName, musicName, pageId and columnId build both the links and what the links point
 * at, so a change to one of them reaches all documents together. Text from the publication passes
 * through xmlText on its way into the markup. Nothing is written to disk here; the functions
 * return UTF-8 bytes.
 */
#include "EpubDocuments.h"

#include "Book.h"
#include "ScreenSteps.h"

#include <QUuid>

namespace Epub {

namespace {

const QString Language = QStringLiteral("zh-CN");

// title is escaped here, so callers pass it raw; escaped beforehand, an ampersand would show up as
// its entity. styleSheetLink goes in as it is and must be relative to the document being made.
QString xhtmlHead(const QString& title, const QString& styleSheetLink)
{
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"" +
           Language + u"\" xml:lang=\"" + Language + u"\">\n<head>\n<meta charset=\"UTF-8\"/>\n<title>" +
           xmlText(title) + u"</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"" + styleSheetLink +
           u"\"/>\n</head>\n";
}

// The names the player gives a screen reader, which find's list uses too.
QString columnLabel(const BookColumn& column)
{
    // The fallback keeps the label from being empty, since it serves as link text and as heading:
    // column 2 without a title is called 栏目 2.
    return column.title.isEmpty() ? u"栏目 " + QString::number(column.number) : column.title;
}

QString mainTitle(const BookPage& page)
{
    return page.mainTitle.isEmpty() ? entrySpokenName(page.mainEntry) : page.mainTitle;
}

QString pageTitle(const BookPage& page)
{
    // Returned unescaped; whoever puts it into markup passes it through xmlText.
    return mainTitle(page) + u" · " + entrySpokenName(page.subEntry);
}

QString pageId(const BookPage& page)
{
    // The prefix is needed because an XML id may not begin with a digit, as the bare name 03-02
    // does.
    return u"page-" + page.name();
}

QString columnId(int column)
{
    return u"column-" + QString::number(column);
}

QString cssColour(const QColor& colour)
{
    return colour.name(QColor::HexRgb);
}

} // namespace

QString xmlText(const QString& text)
{
    QString out;
    // Room for some escapes up front; longer results simply grow.
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A proper surrogate pair is one character beyond U+FFFF and is copied whole. A half
        // without its partner falls through to the checks below and is dropped, as it would make
        // the document ill-formed.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        const char16_t u = c.unicode();
        // Double quotes are escaped as well, so the result also fits an attribute in double
        // quotes, such as the cover's alt text. Apostrophes are left alone, so it must not go into
        // one in single quotes.
        if (u == u'&')
            out += u"&amp;";
        else if (u == u'<')
            out += u"&lt;";
        else if (u == u'>')
            out += u"&gt;";
        else if (u == u'"')
            out += u"&quot;";
        else if ((u < 0x20 && u != u'\t' && u != u'\n') || c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue; // a carriage return is gone already; the rest XML cannot hold
        else
            out += c;
    }
    return out;
}

QString pageName(const BookPage& page)
{
    // Main entry 3, sub entry 2 give pages/03-02.xhtml, relative to the package document. From
    // inside pages/, other files need a leading ../.
    return u"pages/" + page.name() + u".xhtml";
}

QString musicName(const BookPage& page, int column)
{
    return u"audio/" + page.name() + u'-' + QString::number(column) + u".mp3";
}

QByteArray container()
{
    // full-path counts from the root of the archive, not from this file, hence the Root prefix.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
           "<rootfiles>\n<rootfile full-path=\"" +
           Root.toUtf8() + "package.opf\" media-type=\"application/oebps-package+xml\"/>\n</rootfiles>\n</container>\n";
}

// musicIncluded must answer as it does for pageDocument: otherwise a page would play a file the
// manifest does not list, or the manifest would list one that nothing plays.
QByteArray packageDocument(const Book& book, const std::function<bool(const BookPage&, int)>& musicIncluded)
{
    // The same publication always gets the same identifier.
    const QUuid id = QUuid::createUuidV5(QUuid(), (book.title + u'\n' + book.description).toUtf8());
    QString opf = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"book-id\" "
                  "xml:lang=\"" +
                  Language + u"\">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n" +
                  u"<dc:identifier id=\"book-id\">urn:uuid:" + id.toString(QUuid::WithoutBraces) +
                  u"</dc:identifier>\n<dc:title>" + xmlText(book.title) + u"</dc:title>\n<dc:language>" + Language +
                  u"</dc:language>\n";
    if (!book.description.isEmpty())
        opf += u"<dc:description>" + xmlText(book.description) + u"</dc:description>\n";
    // EPUB wants this time in UTC to the second; readBook has converted it, so the Z is written as
    // plain text.
    opf += u"<meta property=\"dcterms:modified\">" + book.modified.toString(u"yyyy-MM-ddTHH:mm:ssZ"_qs) +
           u"</meta>\n</metadata>\n<manifest>\n"
           "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
           "<item id=\"style\" href=\"style.css\" media-type=\"text/css\"/>\n"
           "<item id=\"cover\" href=\"cover.xhtml\" media-type=\"application/xhtml+xml\"/>\n";
    // The picture is optional, but the cover page is listed above either way, because the spine
    // and the navigation refer to it.
    if (!book.cover.isEmpty())
        opf += u"<item id=\"cover-image\" href=\"" + CoverPicture +
               u"\" media-type=\"image/png\" properties=\"cover-image\"/>\n";
    for (const BookPage& page : book.pages) {
        opf += u"<item id=\"" + pageId(page) + u"\" href=\"" + pageName(page) +
               u"\" media-type=\"application/xhtml+xml\"/>\n";
        for (const BookColumn& column : page.columns) {
            if (musicIncluded(page, column.number))
                opf += u"<item id=\"music-" + page.name() + u'-' + QString::number(column.number) + u"\" href=\"" +
                       musicName(page, column.number) + u"\" media-type=\"audio/mpeg\"/>\n";
        }
    }
    // The spine sets the reading order: cover, contents, then the pages in the order they were
    // walked. Its idrefs must match the manifest ids above.
    opf += u"</manifest>\n<spine>\n<itemref idref=\"cover\"/>\n<itemref idref=\"nav\"/>\n"_qs;
    for (const BookPage& page : book.pages)
        opf += u"<itemref idref=\"" + pageId(page) + u"\"/>\n";
    opf += u"</spine>\n</package>\n"_qs;
    return opf.toUtf8();
}

QByteArray navigation(const Book& book)
{
    // The reader's road: main entries, their sub entries, the columns of each page.
    QString nav = xhtmlHead(book.title, QStringLiteral("style.css")) +
                  u"<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>目录</h1>\n<ol>\n"
                  "<li><a href=\"cover.xhtml\">封面</a></li>\n";
    for (qsizetype i = 0; i < book.pages.size(); ++i) {
        const BookPage& page = book.pages[i];
        // A main entry's list opens at its first page and closes after its last, judged by the
        // neighbouring pages. With main entries 1, 1, 2 it opens at i = 0 and 2 and closes at i =
        // 1 and 2. Pages of one main entry must therefore stand together, or the entry would
        // appear twice.
        if (i == 0 || book.pages[i - 1].mainEntry != page.mainEntry)
            nav += u"<li><span>" + xmlText(mainTitle(page)) + u"</span>\n<ol>\n";
        nav += u"<li><a href=\"" + pageName(page) + u"\">" + entrySpokenName(page.subEntry) + u"</a>\n<ol>\n";
        for (const BookColumn& column : page.columns)
            nav += u"<li><a href=\"" + pageName(page) + u'#' + columnId(column.number) + u"\">" +
                   xmlText(columnLabel(column)) + u"</a></li>\n";
        nav += u"</ol>\n</li>\n"_qs;
        // The bounds test comes first, so i + 1 is never read past the last page.
        if (i + 1 == book.pages.size() || book.pages[i + 1].mainEntry != page.mainEntry)
            nav += u"</ol>\n</li>\n"_qs;
    }
    nav += u"</ol>\n</nav>\n</body>\n</html>\n"_qs;
    return nav.toUtf8();
}

QByteArray coverPage(const Book& book)
{
    QString page = xhtmlHead(book.title, QStringLiteral("style.css")) +
                   u"<body class=\"cover\">\n<section epub:type=\"cover\">\n<h1>" + xmlText(book.title) + u"</h1>\n";
    // Without a picture the page still has the title as its heading, so the cover is not blank.
    if (!book.cover.isEmpty())
        page += u"<img src=\"" + CoverPicture + u"\" alt=\"" + xmlText(book.title) + u"\"/>\n";
    page += u"</section>\n</body>\n</html>\n"_qs;
    return page.toUtf8();
}

QByteArray styleSheet(const Book& book)
{
    // The page's own look goes into one sheet shared by all pages. A start.sml without a usable
    // font size comes out as 9pt, PageStyle's default.
    const PageStyle& style = book.style;
    // Line breaks and runs of spaces stay as the page has them.
    return (u"body.page {\n  color: " + cssColour(style.text) + u";\n  background-color: " +
            cssColour(style.background) + u";\n}\nsection.column {\n  color: " + cssColour(style.text) +
            u";\n  background-color: " + cssColour(style.background) + u";\n  font-size: " +
            QString::number(style.points) +
            u"pt;\n}\n.text {\n  white-space: pre-wrap;\n  font-family: \"宋体\", serif;\n}\n"
            "body.cover img {\n  max-width: 100%;\n}\n")
        .toUtf8();
}

QByteArray pageDocument(const Book& book, const BookPage& page,
                        const std::function<bool(const BookPage&, int)>& musicIncluded)
{
    // The head gets the plain title and escapes it itself, while the heading in the body is
    // escaped here.
    QString xhtml = xhtmlHead(book.title + u" · " + pageTitle(page), QStringLiteral("../style.css")) +
                    u"<body class=\"page\">\n<h1>" + xmlText(pageTitle(page)) + u"</h1>\n";
    for (const BookColumn& column : page.columns) {
        const QString id = columnId(column.number);
        // The id is the target of the navigation's links, and the heading's id, with -title added,
        // gives the section its accessible name: column 2 has column-2 and column-2-title.
        xhtml += u"<section class=\"column\" id=\"" + id + u"\" aria-labelledby=\"" + id + u"-title\">\n<h2 id=\"" +
                 id + u"-title\">" + xmlText(columnLabel(column)) + u"</h2>\n";
        if (musicIncluded(page, column.number))
            xhtml += u"<audio controls=\"controls\" src=\"../" + musicName(page, column.number) + u"\"></audio>\n";
        // A column whose text was left out keeps its section and heading, so links to it still
        // arrive somewhere.
        if (!column.text.isEmpty())
            xhtml += u"<div class=\"text\">" + xmlText(column.text) + u"</div>\n";
        xhtml += u"</section>\n"_qs;
    }
    xhtml += u"</body>\n</html>\n"_qs;
    return xhtml.toUtf8();
}

} // namespace Epub
