#pragma once

#include <QString>
#include <QStringList>

struct Book;

// Writes book to out as an EPUB 3 package, replacing out only once the whole package is written. False, with
// problem set, when it cannot be written. Music that cannot be read now is left out and named in leftOut.
bool writeEpub(const Book& book, const QString& out, QStringList& leftOut, QString& problem);
