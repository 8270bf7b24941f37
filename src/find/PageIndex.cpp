/*
 * Reads the pages' texts into memory on several threads, then answers searches from that memory
 * alone. The threads draw page numbers from a shared counter, and each writes only to the slots of
 * the numbers it drew, so the slots need no lock. They are gathered after all threads have joined,
 * in the order of the roads, which is therefore also the order of the hits.
 */
#include "PageIndex.h"

#include "PageText.h"
#include "Publication.h"

#include <QThread>

#include <optional>
#include <thread>
#include <vector>

PageIndex PageIndex::read(const QList<PageRoad>& roads, const Publication* publication, const QString& password,
                          const std::atomic<bool>* cancel)
{
    // An empty slot means the page could not be read; a page without words holds an empty string
    // and counts as opened.
    std::vector<std::optional<QString>> texts(size_t(roads.size()));
    std::atomic<qsizetype> next{0};
    const auto readPages = [&] {
        for (qsizetype i = next++; i < roads.size(); i = next++) {
            // A cancelled read still returns an index, in which the pages not reached count as
            // unopened.
            if (!publication || (cancel && cancel->load()))
                return;
            ReadProblem problem = ReadProblem::None;
            const QByteArray file =
                publication->read(PublicationPath::fromResourceName(roads[i].pageFile()), MaxPageFileBytes, &problem);
            if (problem != ReadProblem::None)
                continue;
            PageFileStatus status = PageFileStatus::Missing;
            const QByteArray bytes = readPageEntryFromBytes(file, password, status);
            if (status != PageFileStatus::Ok)
                continue;
            QString text = decodePageText(bytes);
            // A decoder sizes its output for the worst case; the index keeps only the text.
            text.squeeze();
            texts[size_t(i)] = std::move(text);
        }
    };
    // Most of the time goes into deriving each page's key: one page per processor at a time.
    const int helpers = qBound(0, QThread::idealThreadCount() - 1, 3);
    std::vector<std::thread> threads;
    for (int n = 0; n < helpers; ++n)
        threads.emplace_back(readPages);
    // The calling thread reads too: with 8 processors three helpers join it, with one it reads
    // alone.
    readPages();
    for (std::thread& thread : threads)
        thread.join();

    PageIndex index;
    for (qsizetype i = 0; i < roads.size(); ++i) {
        if (texts[size_t(i)])
            index.m_pages.append({roads[i], std::move(*texts[size_t(i)])});
        else
            ++index.m_unopened;
    }
    return index;
}

SearchResults PageIndex::search(const FoldedQuery& query, qsizetype limit) const
{
    SearchResults results;
    for (const Page& page : m_pages) {
        // With a limit of 500 and 498 hits listed, a page with 5 hits adds 5 to the total but only
        // 2 to the list. Later pages are merely counted, which spares building their contexts.
        const qsizetype room = qMax<qsizetype>(0, limit - results.hits.size());
        if (room == 0) {
            results.total += countHits(page.text, query);
            continue;
        }
        const QList<TextHit> hits = findHits(page.text, query);
        results.total += hits.size();
        for (qsizetype i = 0; i < qMin(room, hits.size()); ++i)
            results.hits.append({page.road, hits[i], int(i), hitContext(page.text, hits[i])});
    }
    return results;
}

qint64 PageIndex::heldBytes() const
{
    // Each text is one block: its characters and a header, with malloc's own word or two around it.
    constexpr qint64 BlockOverhead = qint64(sizeof(QArrayData)) + 16;
    // Capacities rather than sizes, as spare room is held too.
    qint64 bytes = qint64(m_pages.capacity()) * qint64(sizeof(Page));
    for (const Page& page : m_pages)
        bytes += qint64(page.text.capacity()) * qint64(sizeof(QChar)) + BlockOverhead;
    return bytes;
}

qint64 PageIndex::textBytes() const
{
    qint64 bytes = 0;
    for (const Page& page : m_pages)
        bytes += qint64(page.text.size()) * qint64(sizeof(QChar));
    return bytes;
}
