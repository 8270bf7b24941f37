/*
 * Renders a finished check result in two forms, as text for people and as JSON for tools. The text
 * form goes through listedFindings, which folds repeats and hangs followers under their cause, and
 * counts its totals while printing. The JSON form walks the roads directly, so each road keeps its
 * full list, and takes its totals from the result.
 */
#include "Report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

QString place(const Finding& finding)
{
    if (finding.line <= 0)
        return {};
    QString where = u" (start.sml line " + QString::number(finding.line);
    if (finding.column > 0)
        where += u", column " + QString::number(finding.column);
    return where + u')';
}

QString plural(int count, const QString& one, const QString& many)
{
    // Only exactly 1 takes the singular, so 0 reads "0 errors".
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

} // namespace

QString findingText(const Finding& finding)
{
    QString text;
    if (!finding.code.isEmpty())
        text += finding.code + u"  ";
    // The node takes precedence over the file, and an attribute is printed only beside its node:
    // node a, attribute b and message m give "a b: m".
    if (!finding.node.isEmpty()) {
        text += finding.node;
        if (!finding.attribute.isEmpty())
            text += u' ' + finding.attribute;
        text += u": ";
    } else if (!finding.file.isEmpty()) {
        text += finding.file + u": ";
    }
    return text + finding.message + place(finding);
}

QString textReport(const CheckResult& result)
{
    const QList<ListedFinding> listed = listedFindings(result);
    QString text = u"folio-check " + result.folder + u'\n';
    int errors = 0;
    int warnings = 0;
    int roadsWithFindings = 0;
    for (int road = 0; road < result.roads.size(); ++road) {
        QList<ListedFinding> lines;
        for (const ListedFinding& item : listed)
            if (item.road == road)
                lines.append(item);
        // A road with nothing listed gets no heading and does not count as one with findings.
        if (lines.isEmpty())
            continue;
        ++roadsWithFindings;
        // Errors come first because Error orders before the other severity; reordering that enum
        // would turn the report round. The stable sort keeps the listed order within one severity.
        std::stable_sort(lines.begin(), lines.end(), [](const ListedFinding& a, const ListedFinding& b) {
            return a.finding->severity < b.finding->severity;
        });
        text += result.roads[road].name + u'\n';
        for (const ListedFinding& item : std::as_const(lines)) {
            const bool error = item.finding->severity == Finding::Severity::Error;
            (error ? errors : warnings) += 1;
            // Both labels are 11 characters wide, as is the indent of the follower lines, so the
            // texts line up.
            text += (error ? u"  error    " : u"  warning  ") + findingText(*item.finding);
            // alsoOn counts the further roads, not this one: 2 prints "[also on 2 more roads]".
            if (item.alsoOn > 0)
                text += u" [also on " + plural(item.alsoOn, u"more road"_qs, u"more roads"_qs) + u']';
            text += u'\n';
            // What follows from a misspelt element, under it and not counted again.
            for (const Finding* follower : item.followers)
                text += u"           follows: " + findingText(*follower) + u'\n';
        }
    }
    const QString reads = plural(result.filesRead, u"file read"_qs, u"files read"_qs) + u" (" +
                          QString::number(result.distinctFiles) + u" different)";
    // Both totals count printed lines, so a finding repeated on several roads adds one and
    // followers add none.
    if (errors + warnings == 0) {
        text += u"summary: no findings on " + plural(int(result.roads.size()), u"road"_qs, u"roads"_qs) + u"; " +
                reads + u'\n';
    } else {
        text += u"summary: " + plural(errors, u"error"_qs, u"errors"_qs) + u", " +
                plural(warnings, u"warning"_qs, u"warnings"_qs) + u" on " + QString::number(roadsWithFindings) +
                u" of " + plural(int(result.roads.size()), u"road"_qs, u"roads"_qs) + u"; " + reads + u'\n';
    }
    return text;
}

QByteArray jsonReport(const CheckResult& result)
{
    QJsonArray roads;
    for (const Road& road : result.roads) {
        QJsonArray findings;
        for (const Finding& finding : road.findings) {
            QJsonObject item{{u"severity"_qs, severityKey(finding.severity)},
                             {u"kind"_qs, kindKey(finding.kind)},
                             {u"message"_qs, finding.message}};
            // Empty values leave their key out, so a consumer must take a missing key as empty;
            // severity, kind and message are there for every finding.
            const auto put = [&item](const QString& key, const QString& value) {
                if (!value.isEmpty())
                    item.insert(key, value);
            };
            put(u"code"_qs, finding.code);
            put(u"node"_qs, finding.node);
            put(u"attribute"_qs, finding.attribute);
            put(u"nearest"_qs, finding.nearest);
            put(u"file"_qs, finding.file);
            put(u"cause"_qs, finding.cause);
            // Column goes with line even when it is 0, unlike in the text report.
            if (finding.line > 0) {
                item.insert(u"line"_qs, finding.line);
                item.insert(u"column"_qs, finding.column);
            }
            findings.append(item);
        }
        roads.append(QJsonObject{{u"road"_qs, road.name}, {u"screen"_qs, road.screen}, {u"findings"_qs, findings}});
    }
    const QJsonObject summary{{u"errors"_qs, result.errors()},
                              {u"warnings"_qs, result.warnings()},
                              {u"roads"_qs, int(result.roads.size())},
                              {u"filesRead"_qs, result.filesRead},
                              {u"distinctFiles"_qs, result.distinctFiles}};
    const QJsonObject root{{u"folder"_qs, result.folder}, {u"roads"_qs, roads}, {u"summary"_qs, summary}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
