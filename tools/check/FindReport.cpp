/*
 * Searches a publication's pages for a text without showing a window: start.sml gives the roads to
 * the pages, an index is read over them, and each hit becomes one line.
 */
#include "FindReport.h"

#include "PageIndex.h"
#include "PlayerSettings.h"
#include "ProjectDocument.h"
#include "Publication.h"
#include "XmlDocument.h"

#include <limits>

std::optional<QString> findReport(const Publication& publication, const PlayerSettings& settings, const QString& text,
                                  int& hits, int& unopened, QString& problem)
{
    ProjectDocument document;
    const QByteArray start =
        publication.read(PublicationPath::fromResourceName(u"start.sml"_qs), XmlDocument::MaxFileBytes);
    if (!document.loadBytes(start)) {
        problem =
            nameForMessages(publication.origin()) + u": start.sml does not load: " + document.loadFailure().reason;
        return std::nullopt;
    }
    const PageIndex index = PageIndex::read(readerRoads(document), &publication, settings.pageTextPassword);
    FoldedQuery query = foldQuery(text);
    // A script may look for a single letter; only a reader's typing waits for a second one.
    query.searchable = !query.units.isEmpty();
    // A script wants every hit, so the limit is the largest number there is.
    const SearchResults results = index.search(query, std::numeric_limits<qsizetype>::max());
    // Without hits the report is an empty string, not nullopt, which stands for a start.sml that
    // does not load.
    QString report;
    for (const PageHit& hit : results.hits)
        report += hit.road.code() + u": " + hit.context + u'\n';
    hits = int(results.hits.size());
    unopened = index.unopened();
    return report;
}
