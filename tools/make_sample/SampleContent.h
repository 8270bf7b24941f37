#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

// The literary content of the sample publication: four chapters of classical Chinese poems and essays.

struct Piece {
    QStringView title;
    QStringView dynasty;
    QStringView author;
    QStringView body;         // lines separated by '\n'
    bool prose;               // an essay: shown as indented paragraphs rather than verse lines
    QStringView background;   // a short introduction
    QStringView notes;        // word notes, "word：meaning。" entries separated by '\n'
    QStringView appreciation; // paragraphs separated by '\n'
    QStringView authorLife;   // paragraphs separated by '\n'
};

struct Chapter {
    QStringView name; // e.g. "唐诗撷英"
    QList<Piece> pieces;
};

namespace SampleContent {

QString title();       // the publication's title
QString subtitle();    // a line below the title
QString description(); // the text of the project file's description node

// The four chapters in menu order; chapter i is main entry i + 1, piece j its sub entry j + 1.
const QList<Chapter>& chapters();

// "第一章" … "第十章" for main entries 1 … 10.
QString chapterNumber(int entry);

// What main entry 1 … 10 shows: "第一章　唐诗撷英", or "敬请期待" beyond the chapters.
QString mainEntryLabel(int entry);

// Names of the four columns of every page.
QString columnName(int column);

// The page text of one column (1 … 4) of a piece.
QString columnText(const Piece& piece, int column);

// A small web page for the run button of a column (1 … 4); the run button shows on every column.
QString columnWebPage(const Piece& piece, int column);

// Encodes text as GBK; false when a character lies outside GBK.
bool encodeGbk(const QString& text, QByteArray& bytes);

} // namespace SampleContent
