#include "PublicationFinder.h"

#include "PublicationTitle.h"
#include "XmlDocument.h"

#include <QQueue>

namespace {

const QString StartFile = QStringLiteral("start.sml");

bool holdsStartFile(const Publication& publication, const PublicationPath& folder)
{
    return publication.find(folder.child(StartFile)).kind == ResourceKind::File;
}

PublicationRoot rootAt(const Publication& publication, const PublicationPath& folder, const QString& folderName)
{
    XmlDocument startFile;
    startFile.loadBytes(publication.read(folder.child(StartFile), XmlDocument::MaxFileBytes));
    QString title = publicationTitle(startFile);
    if (title.isEmpty())
        title = folderName;
    return {folder, title};
}

} // namespace

QList<PublicationRoot> findPublicationRoots(const Publication& publication)
{
    const PublicationPath top = PublicationPath::fromResourceName(QString());
    if (holdsStartFile(publication, top))
        return {rootAt(publication, top,
                       nameForMessages(publication.origin().mid(publication.origin().lastIndexOf('/') + 1)))};
    QList<PublicationRoot> roots;
    QQueue<std::pair<PublicationPath, int>> folders;
    folders.enqueue({top, 0});
    while (!folders.isEmpty()) {
        const auto [folder, depth] = folders.dequeue();
        const QList<Entry> entries = publication.list(folder).mid(0, PublicationSearch::MaxEntriesPerFolder);
        for (const Entry& entry : entries) {
            if (entry.kind != ResourceKind::Folder || entry.link)
                continue;
            const QString name = nameForMessages(entry.storedName);
            const PublicationPath below = folder.child(name);
            if (!below.isValid())
                continue;
            if (holdsStartFile(publication, below))
                roots.append(rootAt(publication, below, name));
            else if (depth + 1 < PublicationSearch::MaxDepth)
                folders.enqueue({below, depth + 1});
        }
    }
    return roots;
}
