#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

struct Book;
struct BookPage;

// The texts of an EPUB 3 package. Names inside the package are fixed here so that the documents and the
// archive agree on them.
namespace Epub {

inline const QString Root = QStringLiteral("EPUB/");

QString pageName(const BookPage& page);              // "pages/03-02.xhtml", below Root
QString musicName(const BookPage& page, int column); // "audio/03-02-1.mp3", below Root
inline const QString CoverPicture = QStringLiteral("cover.png");

QByteArray container();
// musicIncluded tells which columns' music goes into the package.
QByteArray packageDocument(const Book& book, const std::function<bool(const BookPage&, int)>& musicIncluded);
QByteArray navigation(const Book& book);
QByteArray coverPage(const Book& book);
QByteArray styleSheet(const Book& book);
QByteArray pageDocument(const Book& book, const BookPage& page,
                        const std::function<bool(const BookPage&, int)>& musicIncluded);

// Text as XML character data: markup characters escaped, characters XML cannot hold dropped.
QString xmlText(const QString& text);

} // namespace Epub
