#pragma once

#include "ReaderRoads.h"
#include "TextMatch.h"

#include <QList>
#include <QString>

#include <atomic>

class Publication;

// One hit of a search: the page it is on, where, and which of that page's hits it is.
struct PageHit {
    PageRoad road;
    TextHit hit;
    int ordinal = 0;
    QString context; // hitContext of the hit
};

// What a search found: the hits listed (at most the limit asked for) and how many there are in all.
struct SearchResults {
    QList<PageHit> hits;
    qsizetype total = 0;
};

// The page texts of a publication, decrypted and decoded, held in memory only.
class PageIndex {
public:
    // Reads the page of every road from the publication, several at once; pages that do not open (missing,
    // damaged, under another password) are left out and counted, all of them without a publication. Stops early,
    // with what it has, once cancel is set.
    static PageIndex read(const QList<PageRoad>& roads, const Publication* publication, const QString& password,
                          const std::atomic<bool>* cancel = nullptr);

    SearchResults search(const FoldedQuery& query, qsizetype limit) const;

    qsizetype pageCount() const { return m_pages.size(); }
    int unopened() const { return m_unopened; }
    // Memory the kept texts take (their blocks and the list of them), and the size of the texts themselves, in
    // bytes.
    qint64 heldBytes() const;
    qint64 textBytes() const;

private:
    struct Page {
        PageRoad road;
        QString text;
    };
    QList<Page> m_pages;
    int m_unopened = 0;
};
