/*
 * Gathers a publication into a Book by letting the checker walk it while a PageCollector notes the
 * columns it is shown. readBook then loads start.sml for the title, description and date, and
 * takes the pages and the style from the collector. Last it compares the files the book needs with
 * the checker's findings, takes out what failed and adds a line to leftOut for it. When start.sml
 * does not load, the Book comes back early with little more than unreadable set.
 */
#include "Book.h"

#include "AppState.h"
#include "Checker.h"
#include "ContentWindow.h"
#include "FolderPublication.h"
#include "MainMenuWindow.h"
#include "PageTextBox.h"
#include "PictureButton.h"
#include "PictureDecoder.h"
#include "PublicationPicture.h"
#include "PublicationTitle.h"
#include "Report.h"
#include "ScreenSteps.h"
#include "TextNumber.h"
#include "XmlDocument.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSet>

namespace {

// Music larger than this is no page's music (a CD holds 700 MB): it stays out of the book.
constexpr qint64 MaxMusicBytes = 512 * 1024 * 1024;

// The largest cover kept; a background is the size of the window.
constexpr QSize CoverSize(1600, 1200);

// Red sits in the lowest byte and blue in the third, the reverse of the usual RRGGBB order:
// 0xFF8000 gives red 0, green 128, blue 255. Bits above the third byte are ignored.
QColor colourFromValue(int value)
{
    const auto bits = quint32(value);
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

PageStyle styleOf(const AppState& state)
{
    PageStyle style;
    style.text = colourFromValue(ContentWindow::hexTextToNumber(state.bodyTextColor));
    style.background = colourFromValue(ContentWindow::hexTextToNumber(state.bodyBackColor));
    // Zero or a negative size keeps PageStyle's 9 points; a larger one is cut to what the text box
    // allows.
    const int points = textToInt(state.bodyFontSize);
    if (points > 0)
        style.points = qMin(points, PageTextBox::LargestPoints);
    return style;
}

// The description's first phrase names the work; the whole of it describes it.
void readTitle(const XmlDocument& document, const Publication& publication, Book& book)
{
    QString description;
    if (document.getText(QStringLiteral("@1/说明"), description))
        book.description = description.simplified();
    // Without a title in the document, the last part of the publication's own path stands in for
    // it.
    book.title = publicationTitle(document);
    if (book.title.isEmpty())
        book.title = QDir(nameForMessages(publication.origin())).dirName();
}

QByteArray coverPicture(const Publication& publication)
{
    const QByteArray bytes =
        readPicture(publication, publication.find(PublicationPath::fromResourceName(u"\\bmp\\主目录底图.bmp"_qs)));
    // The decoded picture is written again as PNG whatever it was, because the package declares
    // the cover as image/png. A picture that does not decode, or cannot be saved, gives empty
    // bytes, which readBook reports.
    const QImage image = decodePictureBytes(bytes, CoverSize).image;
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? png : QByteArray();
}

// What the player calls the button to a screen reader; empty where there is none.
QString spokenNameOf(const QWidget* window, const QString& button)
{
    const auto* found = window ? window->findChild<const PictureButton*>(button) : nullptr;
    return found ? found->spokenName() : QString();
}

// The main entry as the main menu names it, where there is one.
QString mainEntryTitle(int mainEntry)
{
    // Reads the name off the live main menu, so it works only while the walk has that window open.
    // An empty answer is fine: the documents fall back to the entry's spoken name.
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<const MainMenuWindow*>(window))
            return spokenNameOf(window, u"主目录" + QString::number(mainEntry));
    }
    return {};
}

// Collects the columns as the walk shows them.
class PageCollector {
public:
    void columnShown(const ContentWindow& window, const AppState& state)
    {
        // The first column shown sets the style for the whole book.
        if (m_pages.isEmpty())
            m_style = styleOf(state);
        const int mainEntry = textToInt(state.currentMainNo);
        const int subEntry = textToInt(state.currentSubNo);
        // A new page begins when either entry number differs from the last page's, so a page's
        // columns must come one after another: columns 3/2/1, 3/2/2 and 3/3/1 make two pages, the
        // first with two columns.
        if (m_pages.isEmpty() || m_pages.last().mainEntry != mainEntry || m_pages.last().subEntry != subEntry)
            m_pages.append(BookPage{mainEntry, subEntry, mainEntryTitle(mainEntry), {}});
        BookColumn column;
        column.number = textToInt(state.currentColumnNo);
        column.title = spokenNameOf(&window, u"栏目" + QString::number(column.number));
        // The pair is replaced before the single return; the other way round, one CR LF would
        // become two line breaks.
        if (const auto* box = window.findChild<const PageTextBox*>(QStringLiteral("文本框")))
            column.text = box->toPlainText().replace(u"\r\n"_qs, u"\n"_qs).replace(u'\r', u'\n');
        if (const auto* music = window.findChild<const QLineEdit*>(QStringLiteral("音乐文件编辑框"));
            music && !music->text().isEmpty())
            column.music = PublicationPath::fromText(music->text()); // the page names it by publication path
        m_pages.last().columns.append(column);
    }

    QList<BookPage> m_pages;
    PageStyle m_style;
};

// Must spell the path just as Finding::file does, since the two are compared as text. Folder mp3,
// main entry 3, sub entry 2 and column 1 give mp3/03-02-1.mp3.
QString fileName(const QString& folder, const BookPage& page, int column, const QString& extension)
{
    return folder + u'/' + page.name() + u'-' + QString::number(column) + u'.' + extension;
}

// Files the book takes in that the walk found wanting, each once, in the order walked.
QList<const Finding*> problemsWith(const CheckResult& result, const QSet<QString>& wanted)
{
    // The pointers lead into result, which has to outlive the list. Warnings are passed over, and
    // a file with two different messages is listed twice.
    QList<const Finding*> problems;
    QSet<QString> listed;
    for (const Road& road : result.roads) {
        for (const Finding& finding : road.findings) {
            if (finding.severity == Finding::Severity::Error && wanted.contains(finding.file) &&
                !listed.contains(finding.file + finding.message)) {
                listed.insert(finding.file + finding.message);
                problems.append(&finding);
            }
        }
    }
    return problems;
}

} // namespace

QString BookPage::name() const
{
    return twoDigits(mainEntry) + u'-' + twoDigits(subEntry);
}

std::optional<Book> readBook(const QString& folder, const PlayerSettings& settings, QString& problem)
{
    if (!readablePublication(folder, problem))
        return std::nullopt;
    return readBook(FolderPublication::open(QFile::encodeName(folder)), settings);
}

Book readBook(std::shared_ptr<Publication> publication, const PlayerSettings& settings)
{
    PageCollector collector;
    // The walk calls back for the columns as it shows them, while the windows still exist; the
    // collector therefore copies what it needs at once.
    const CheckResult result =
        checkPublication(*publication, settings, [&collector](const ContentWindow& window, const AppState& state) {
            collector.columnShown(window, state);
        });

    const Resource startFile = publication->find(PublicationPath::fromResourceName(u"start.sml"_qs));
    XmlDocument document;
    Book book;
    if (!document.loadBytes(publication->read(startFile, XmlDocument::MaxFileBytes))) {
        // The first start-file finding gives the reason. The fallback below makes sure unreadable
        // is never empty when loading failed, since that is what tells this case apart.
        for (const Road& road : result.roads) {
            for (const Finding& finding : road.findings) {
                if (finding.kind == Finding::Kind::StartFile && book.unreadable.isEmpty())
                    book.unreadable = findingText(finding);
            }
        }
        if (book.unreadable.isEmpty())
            book.unreadable = QStringLiteral("start.sml: the player cannot load it");
        return book;
    }
    book.source = publication;
    readTitle(document, *publication, book);
    // Kept in UTC because the package document prints it with a literal Z.
    book.modified = startFile.modified.toUTC();
    // An image that keeps no times for its files: the image's own, so the package still says when it was made.
    if (!book.modified.isValid())
        book.modified = QFileInfo(QFile::decodeName(publication->origin())).lastModified().toUTC();
    book.style = collector.m_style;
    book.pages = collector.m_pages;

    const QString coverFile = QStringLiteral("bmp/主目录底图.bmp");
    QSet<QString> wanted;
    for (const BookPage& page : std::as_const(book.pages)) {
        for (const BookColumn& column : page.columns) {
            wanted.insert(fileName(QStringLiteral("cug"), page, column.number, QStringLiteral("cug")));
            wanted.insert(fileName(QStringLiteral("mp3"), page, column.number, QStringLiteral("mp3")));
        }
    }
    // The cover is the main menu's background, so it is wanted only where the publication uses
    // that menu.
    QString useMainMenu;
    if (document.getText(QStringLiteral("@1/@2/主目录/使用主目录"), useMainMenu) && useMainMenu == u"1") {
        wanted.insert(coverFile);
        book.cover = coverPicture(*publication);
    }

    QSet<QString> failedFiles;
    // Failures are gathered before the columns are gone through, so music the checker has already
    // reported is not reported again for its size.
    for (const Finding* finding : problemsWith(result, wanted)) {
        failedFiles.insert(finding->file);
        book.leftOut.append(findingText(*finding));
    }
    for (BookPage& page : book.pages) {
        for (BookColumn& column : page.columns) {
            // The column stays, without its text, so its title and music still reach the book.
            if (failedFiles.contains(fileName(QStringLiteral("cug"), page, column.number, QStringLiteral("cug"))))
                column.text.clear();
            const QString music = fileName(QStringLiteral("mp3"), page, column.number, QStringLiteral("mp3"));
            if (failedFiles.contains(music)) {
                column.music = PublicationPath();
            } else if (!column.music.parts().isEmpty() && publication->find(column.music).size > MaxMusicBytes) {
                // The limit prints as 512, from 512 * 1024 * 1024 / (1024 * 1024). A file of
                // exactly that size is still taken.
                book.leftOut.append(
                    u"%1: larger than %2 MiB, left out of the book"_qs.arg(music).arg(MaxMusicBytes / (1024 * 1024)));
                column.music = PublicationPath();
            }
        }
    }
    // Covers a background the checker did not fault but coverPicture got nothing from; one it did
    // fault is in leftOut already.
    if (wanted.contains(coverFile) && book.cover.isEmpty() && !failedFiles.contains(coverFile))
        book.leftOut.append(coverFile + u": not a picture the cover can be made from");
    return book;
}
