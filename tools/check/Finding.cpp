#include "Finding.h"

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
    case Finding::Kind::Link:
        return QStringLiteral("link");
    }
    return {};
}

QString severityKey(Finding::Severity severity)
{
    return severity == Finding::Severity::Error ? QStringLiteral("error") : QStringLiteral("warning");
}

namespace {

int count(const QList<Road>& roads, Finding::Severity severity)
{
    int total = 0;
    for (const Road& road : roads)
        for (const Finding& finding : road.findings)
            total += finding.severity == severity ? 1 : 0;
    return total;
}

} // namespace

int CheckResult::errors() const
{
    return count(roads, Finding::Severity::Error);
}

int CheckResult::warnings() const
{
    return count(roads, Finding::Severity::Warning);
}
