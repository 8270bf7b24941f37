/*
 * Fills one archive in a fixed order: the type entry, the columns' music, the documents, then the
 * commit. The music has to come before the documents, because the package document and the pages
 * ask musicIncluded which pieces got in, and that set is complete only after the loop.
 */
#include "EpubExport.h"

#include "Book.h"
#include "EpubArchive.h"
#include "EpubDocuments.h"
#include "Publication.h"
#include "ResourceStream.h"

#include <QSet>

bool writeEpub(const Book& book, const QString& out, QStringList& leftOut, QString& problem)
{
    EpubArchive archive(out);
    // Reading systems find the package's type in its first entry, uncompressed.
    archive.addBytes(QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip"), true);

    QSet<QString> music;
    for (const BookPage& page : book.pages) {
        for (const BookColumn& column : page.columns) {
            // Such a column goes in without music and gets no line in leftOut.
            if (column.music.parts().isEmpty() || !book.source)
                continue;
            const QString name = Epub::musicName(page, column.number);
            const Resource file = book.source->find(column.music);
            // A failure without an archive problem concerns this one piece, so the export carries
            // on without it. A problem of the archive itself is not listed here but read after
            // commit().
            if (archive.addStream(Epub::Root + name, book.source->stream(file), file.modified))
                music.insert(name);
            else if (archive.problem().isEmpty())
                leftOut.append(u"mp3/" + page.name() + u'-' + QString::number(column.number) + u".mp3: cannot be read");
        }
    }
    const auto musicIncluded = [&music](const BookPage& page, int column) {
        return music.contains(Epub::musicName(page, column));
    };

    archive.addBytes(QStringLiteral("META-INF/container.xml"), Epub::container());
    archive.addBytes(Epub::Root + u"package.opf", Epub::packageDocument(book, musicIncluded));
    archive.addBytes(Epub::Root + u"nav.xhtml", Epub::navigation(book));
    archive.addBytes(Epub::Root + u"style.css", Epub::styleSheet(book));
    archive.addBytes(Epub::Root + u"cover.xhtml", Epub::coverPage(book));
    if (!book.cover.isEmpty())
        archive.addBytes(Epub::Root + Epub::CoverPicture, book.cover, true);
    for (const BookPage& page : book.pages)
        archive.addBytes(Epub::Root + Epub::pageName(page), Epub::pageDocument(book, page, musicIncluded));

    if (!archive.commit()) {
        problem = archive.problem();
        return false;
    }
    return true;
}
