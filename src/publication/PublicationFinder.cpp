/*
 * Searches a publication breadth first for folders that hold a start.sml, using a queue of folders
 * with their depth and a set of folder identities already met. A start.sml at the top ends the
 * search before it begins.
 */
#include "PublicationFinder.h"

#include "PublicationTitle.h"
#include "XmlDocument.h"

#include <QQueue>
#include <QSet>

namespace {

const QString StartFile = QStringLiteral("start.sml");

bool holdsStartFile(const Publication& publication, const PublicationPath& folder)
{
    return publication.find(folder.child(StartFile)).kind == ResourceKind::File;
}

PublicationRoot rootAt(const Publication& publication, const PublicationPath& folder, const QString& folderName)
{
    XmlDocument startFile;
    // A failed read is not reported here; the root is still listed, and openPublicationRoot reads
    // the file again to report it.
    startFile.loadBytes(publication.read(folder.child(StartFile), XmlDocument::MaxFileBytes));
    QString title = publicationTitle(startFile);
    if (title.isEmpty())
        title = folderName;
    return {folder, title};
}

} // namespace

QList<PublicationRoot> findPublicationRoots(const Publication& publication, bool* cutShort)
{
    if (cutShort)
        *cutShort = false;
    const PublicationPath top = PublicationPath::fromResourceName(QString());
    if (holdsStartFile(publication, top))
        return {rootAt(publication, top,
                       nameForMessages(publication.origin().mid(publication.origin().lastIndexOf('/') + 1)))};
    QList<PublicationRoot> roots;
    QQueue<std::pair<PublicationPath, int>> folders;
    QSet<quint64> seen;
    folders.enqueue({top, 0});
    int searched = 0;
    while (!folders.isEmpty()) {
        // Folder 4097 trips this while still queued, so cutShort stays false when the queue runs
        // out at exactly 4096.
        if (++searched > PublicationSearch::MaxFoldersSearched) {
            if (cutShort)
                *cutShort = true;
            break;
        }
        const auto [folder, depth] = folders.dequeue();
        QList<Entry> entries = publication.list(folder);
        if (entries.size() > PublicationSearch::MaxEntriesPerFolder) {
            entries.resize(PublicationSearch::MaxEntriesPerFolder);
            if (cutShort)
                *cutShort = true;
        }
        for (const Entry& entry : std::as_const(entries)) {
            if (entry.kind != ResourceKind::Folder || entry.link)
                continue;
            // Identity 0 means the publication cannot tell, so such folders are searched without
            // this check.
            if (entry.identity) {
                if (seen.contains(entry.identity))
                    continue;
                seen.insert(entry.identity);
            }
            const QString name = nameForMessages(entry.storedName);
            const PublicationPath below = folder.child(name);
            // A stored name that is no valid part, such as one with a backslash, cannot be asked
            // for by path and is passed over.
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
