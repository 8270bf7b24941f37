#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Matching as a reader expects of a find: Latin letters without regard to case, full-width and half-width forms
// alike (each character taken in its NFKC form), and spaces and line breaks in the page or the query ignored, so
// a phrase broken across lines is found.

// A query in the form it is compared in.
struct FoldedQuery {
    QString units;
    // Latin text is searched from its second character, Chinese from its first.
    bool searchable = false;
};

FoldedQuery foldQuery(const QString& query);

// A hit: the characters from start up to end in the text searched.
struct TextHit {
    qsizetype start = 0;
    qsizetype end = 0;
};

// The hits of query in text, in order, none overlapping; at most limit of them (a negative limit: all).
QList<TextHit> findHits(QStringView text, const FoldedQuery& query, qsizetype limit = -1);
// How many hits findHits would give.
qsizetype countHits(QStringView text, const FoldedQuery& query);

// About 40 characters around the hit, its spaces and line breaks as single spaces, the hit marked 【…】 and
// cuts marked "…".
QString hitContext(QStringView text, TextHit hit);
