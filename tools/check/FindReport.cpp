#include "FindReport.h"

#include "Checker.h"
#include "Files.h"
#include "FolderPublication.h"
#include "PageIndex.h"
#include "PlayerSettings.h"
#include "ProjectDocument.h"

#include <QFile>

#include <limits>

std::optional<QString> findReport(const QString& folder, const PlayerSettings& settings, const QString& text, int& hits,
                                  int& unopened, QString& problem)
{
    if (!readablePublication(folder, problem))
        return std::nullopt;
    ProjectDocument document;
    if (!document.load(resolveResourcePath(folder, QStringLiteral("\\start.sml")))) {
        problem = folder + u": start.sml does not load: " + document.loadFailure().reason;
        return std::nullopt;
    }
    const std::unique_ptr<FolderPublication> publication = FolderPublication::open(QFile::encodeName(folder));
    const PageIndex index = PageIndex::read(readerRoads(document), publication.get(), settings.pageTextPassword);
    FoldedQuery query = foldQuery(text);
    // A script may look for a single letter; only a reader's typing waits for a second one.
    query.searchable = !query.units.isEmpty();
    const SearchResults results = index.search(query, std::numeric_limits<qsizetype>::max());
    QString report;
    for (const PageHit& hit : results.hits)
        report += hit.road.code() + u": " + hit.context + u'\n';
    hits = int(results.hits.size());
    unopened = index.unopened();
    return report;
}
