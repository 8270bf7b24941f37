/*
 * Gives kinds and severities their keys, and boils the findings of all roads down to the list the
 * reports show. Each road holds its own findings, so one mistake can stand on many of them. The
 * list keeps the first meeting, counts the later ones and folds what a misspelling caused under
 * it. Error and warning totals come from that list, so they agree with it and not with the raw
 * findings.
 */
#include "Finding.h"

#include <QHash>

#include <algorithm>

// Line, column, nearest, control and cause are left out of the comparison; a new field that tells
// two problems apart must be added here.
bool Finding::sameAs(const Finding& other) const
{
    return severity == other.severity && kind == other.kind && code == other.code && node == other.node &&
           attribute == other.attribute && file == other.file && message == other.message;
}

QString kindKey(Finding::Kind kind)
{
    switch (kind) {
    case Finding::Kind::Code:
        return QStringLiteral("code");
    case Finding::Kind::StartFile:
        return QStringLiteral("start-file");
    case Finding::Kind::Encoding:
        return QStringLiteral("encoding");
    case Finding::Kind::MissingFile:
        return QStringLiteral("missing-file");
    case Finding::Kind::UnreadableFile:
        return QStringLiteral("unreadable-file");
    case Finding::Kind::Page:
        return QStringLiteral("page");
    case Finding::Kind::Music:
        return QStringLiteral("music");
    case Finding::Kind::Picture:
        return QStringLiteral("picture");
    case Finding::Kind::PictureSize:
        return QStringLiteral("picture-size");
    case Finding::Kind::Name:
        return QStringLiteral("name");
    case Finding::Kind::Title:
        return QStringLiteral("title");
    case Finding::Kind::Reach:
        return QStringLiteral("reach");
    case Finding::Kind::Link:
        return QStringLiteral("link");
    case Finding::Kind::Number:
        return QStringLiteral("number");
    case Finding::Kind::Spelling:
        return QStringLiteral("spelling");
    }
    return {};
}

QString severityKey(Finding::Severity severity)
{
    return severity == Finding::Severity::Error ? QStringLiteral("error") : QStringLiteral("warning");
}

int CheckResult::errors() const
{
    int total = 0;
    for (const ListedFinding& item : listedFindings(*this))
        total += item.finding->severity == Finding::Severity::Error ? 1 : 0;
    return total;
}

int CheckResult::warnings() const
{
    int total = 0;
    for (const ListedFinding& item : listedFindings(*this))
        total += item.finding->severity == Finding::Severity::Warning ? 1 : 0;
    return total;
}

// Works in two passes, misspellings first and everything else after. The items point into result,
// so it must outlive the list and its roads must stay unchanged.
QList<ListedFinding> listedFindings(const CheckResult& result)
{
    // A misspelling first: what follows from it may have been met on an earlier road.
    QHash<QString, qsizetype> causes;
    QList<ListedFinding> listed;
    for (int road = 0; road < result.roads.size(); ++road) {
        for (const Finding& finding : result.roads[road].findings) {
            if (finding.kind == Finding::Kind::Spelling && !causes.contains(finding.cause)) {
                causes.insert(finding.cause, listed.size());
                listed.append({&finding, road});
            }
        }
    }
    for (int road = 0; road < result.roads.size(); ++road) {
        for (const Finding& finding : result.roads[road].findings) {
            // A picture finding has no cause but names its control: one about 播放按钮 folds under a
            // misspelling whose cause is 播放按钮.
            const QString cause = !finding.cause.isEmpty() ? finding.cause : finding.control;
            if (const auto found = causes.constFind(cause); found != causes.cend()) {
                QList<const Finding*>& followers = listed[*found].followers;
                const bool known = std::any_of(followers.cbegin(), followers.cend(),
                                               [&](const Finding* other) { return other->sameAs(finding); });
                // The misspelling itself comes by again in this pass and is already listed, so it
                // must not become its own follower.
                if (finding.kind != Finding::Kind::Spelling && !known)
                    followers.append(&finding);
                continue;
            }
            // The same problem on "page 02-03" and "page 02-04" gives one item with alsoOn 1.
            // Repeats within the road that listed the item stay separate.
            const auto earlier = std::find_if(listed.begin(), listed.end(), [&](const ListedFinding& item) {
                return result.roads[item.road].screen == result.roads[road].screen && item.road != road &&
                       item.finding->sameAs(finding);
            });
            if (earlier != listed.end())
                ++earlier->alsoOn;
            else
                listed.append({&finding, road});
        }
    }
    return listed;
}
