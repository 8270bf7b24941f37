/*
 * Shows one folder of another publication as a publication of its own by translating at the
 * border. Paths asked for get the folder put in front by inTop(), and resources handed back in get
 * their stored path completed by toTop(), before top does the work. find() goes the other way and
 * cuts the folder off, so its results must come back through this object, not go to top directly.
 */
#include "SubPublication.h"

#include "ResourceStream.h"

std::unique_ptr<SubPublication> SubPublication::open(std::shared_ptr<Publication> top, const Resource& folder)
{
    if (!top || folder.kind != ResourceKind::Folder || folder.storedPath.isEmpty())
        return {};
    return std::unique_ptr<SubPublication>(new SubPublication(std::move(top), folder));
}

SubPublication::SubPublication(std::shared_ptr<Publication> top, const Resource& folder)
    : m_top(std::move(top)), m_folder(folder.path), m_storedFolder(folder.storedPath)
{
}

QByteArray SubPublication::origin() const
{
    return m_top->origin() + '/' + m_storedFolder;
}

PublicationPath SubPublication::inTop(const PublicationPath& path) const
{
    PublicationPath whole = m_folder;
    for (const QString& part : path.parts())
        whole = whole.child(part);
    // An invalid path must stay invalid: with no parts to append, it would otherwise name the
    // folder itself.
    return path.isValid() ? whole : PublicationPath();
}

Resource SubPublication::toTop(const Resource& resource) const
{
    Resource inTop = resource;
    inTop.storedPath = resource.storedPath.isEmpty() ? m_storedFolder : m_storedFolder + '/' + resource.storedPath;
    return inTop;
}

Resource SubPublication::find(const PublicationPath& path) const
{
    Resource found = m_top->find(inTop(path));
    found.path = path;
    // A link may lead elsewhere in top: from here that is outside.
    const QByteArray prefix = m_storedFolder + '/';
    // With the folder "games", top's "games/a/b.txt" becomes "a/b.txt" and "games" itself becomes
    // empty. The "/" in the prefix keeps "games2/x" outside.
    if (found.storedPath == m_storedFolder) {
        found.storedPath.clear();
    } else if (found.storedPath.startsWith(prefix)) {
        found.storedPath = found.storedPath.mid(prefix.size());
    } else {
        Resource missing;
        missing.path = path;
        return missing;
    }
    return found;
}

QByteArray SubPublication::read(const Resource& resource, qint64 maxBytes, ReadProblem* problem) const
{
    return m_top->read(toTop(resource), maxBytes, problem);
}

QByteArray SubPublication::readHead(const Resource& resource, qint64 bytes) const
{
    return m_top->readHead(toTop(resource), bytes);
}

std::unique_ptr<ResourceStream> SubPublication::stream(const Resource& resource) const
{
    return m_top->stream(toTop(resource));
}

std::optional<LocalFile> SubPublication::localFile(const Resource& resource, LocalFileUse use)
{
    return m_top->localFile(toTop(resource), use);
}

QList<Entry> SubPublication::list(const PublicationPath& folder) const
{
    // Asked through find() first, so that a folder whose link leads outside is not listed.
    if (find(folder).kind != ResourceKind::Folder)
        return {};
    return m_top->list(inTop(folder));
}
