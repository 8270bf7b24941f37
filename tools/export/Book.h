#pragma once

#include "PublicationPath.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Publication;
struct PlayerSettings;

// One column of a page as the player shows it.
struct BookColumn {
    int number = 1;
    QString title;         // as the player names the column to a screen reader
    QString text;          // as the text box shows it; empty when the page text did not open
    PublicationPath music; // the MP3 that plays with it; no parts when there is none to take
};

// The page of one sub entry, with the columns a reader can reach.
struct BookPage {
    int mainEntry = 1;
    int subEntry = 1;
    QString mainTitle; // the main entry as the player names it to a screen reader
    QList<BookColumn> columns;
    QString name() const; // "03-02"
};

// The page text's look, from start.sml.
struct PageStyle {
    QColor text = Qt::black;
    QColor background = Qt::white;
    int points = 9;
};

// What a reader can reach in a publication, gathered by walking it with the player's own screens.
struct Book {
    QString title;
    QString description;
    QDateTime modified; // of start.sml, so the same publication gives the same package
    QByteArray cover;   // the main menu's background as PNG; empty when there is none
    PageStyle style;
    QList<BookPage> pages;
    QStringList leftOut; // what did not go in, one line each in the checker's words
    QString unreadable;  // the checker's words when start.sml does not load: there is no book to make
    std::shared_ptr<const Publication> source; // the music is read from it as the book is written
};

// The publication must have a readable start.sml. Needs a QApplication; writes nothing.
Book readBook(std::shared_ptr<Publication> publication, const PlayerSettings& settings);
// Empty, with problem set, when the folder cannot be read as a publication.
std::optional<Book> readBook(const QString& folder, const PlayerSettings& settings, QString& problem);
