#include "PublicationOpener.h"

#include "FolderPublication.h"

#include <sys/stat.h>

namespace {

bool isFolder(const QByteArray& path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "x/start.sml" (any case) names the folder x.
QByteArray folderOf(const QByteArray& argument)
{
    QByteArray path = argument;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray last = path.mid(slash + 1);
    if (isFolder(path) || last.compare("start.sml", Qt::CaseInsensitive) != 0)
        return argument;
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

PublicationProblem problem(PublicationProblem::Kind kind, const QByteArray& folder, const QString& why)
{
    return {kind, QStringLiteral("cannot open the publication in %1: %2").arg(nameForMessages(folder), why)};
}

} // namespace

OpenedPublication openPublication(const QByteArray& argument)
{
    OpenedPublication opened;
    const QByteArray folder = folderOf(argument);
    if (!isFolder(folder)) {
        struct stat info {};
        const bool exists = ::stat(folder.constData(), &info) == 0;
        opened.problem = exists ? problem(PublicationProblem::NotAPublication, folder, QStringLiteral("not a folder"))
                                : problem(PublicationProblem::NotFound, folder, QStringLiteral("no such folder"));
        return opened;
    }
    std::unique_ptr<FolderPublication> publication = FolderPublication::open(folder);
    if (!publication) {
        opened.problem = problem(PublicationProblem::NotFound, folder, QStringLiteral("cannot be read"));
        return opened;
    }
    const Resource start = publication->find(PublicationPath::fromResourceName(QStringLiteral("start.sml")));
    if (start.kind != ResourceKind::File)
        opened.problem = problem(PublicationProblem::MissingPart, folder, QStringLiteral("it has no start.sml"));
    opened.publication = std::move(publication);
    return opened;
}
