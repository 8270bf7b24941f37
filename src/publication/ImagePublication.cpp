/*
 * Walks a publication path down the listings of an image reader, one part at a time. Each part is
 * matched to a stored name, then resolved, which swaps a link's path for the place it leads to;
 * resolved and followLink call each other for links on the way and share one hop count. The
 * Resource that comes out carries the real stored path, which read and stream hand to the reader
 * as it is.
 */
#include "ImagePublication.h"

#include "NameMatcher.h"

namespace {

// The top folder is the empty path, so a name right below it gets no leading slash: "" and "jpg"
// give "jpg", then "a.jpg" gives "jpg/a.jpg".
QByteArray joined(const QByteArray& folder, const QByteArray& name)
{
    return folder.isEmpty() ? name : folder + '/' + name;
}

ReadProblem readProblemOf(ImageProblem problem)
{
    switch (problem) {
    case ImageProblem::None:
        return ReadProblem::None;
    case ImageProblem::NotFound:
        return ReadProblem::Missing;
    case ImageProblem::NotAFile:
        return ReadProblem::NotAFile;
    case ImageProblem::TooLarge:
        return ReadProblem::TooLarge;
    case ImageProblem::Damaged:
        return ReadProblem::Damaged;
    case ImageProblem::Encrypted:
        return ReadProblem::Encrypted;
    case ImageProblem::ReadError:
    case ImageProblem::Unsupported:
        break;
    }
    return ReadProblem::ReadError;
}

ResourceKind kindOf(const ImageEntry& entry)
{
    switch (entry.kind) {
    case ImageEntry::File:
        return ResourceKind::File;
    case ImageEntry::Folder:
        return ResourceKind::Folder;
    case ImageEntry::Link:
        break;
    }
    return ResourceKind::Missing;
}

// The checks a resource passes before its bytes are asked for.
ReadProblem problemBeforeReading(const Resource& resource)
{
    if (resource.kind == ResourceKind::Missing)
        return ReadProblem::Missing;
    return resource.kind == ResourceKind::File ? ReadProblem::None : ReadProblem::NotAFile;
}

} // namespace

ImagePublication::ImagePublication(const QByteArray& origin, std::unique_ptr<ImageReader> reader)
    : m_origin(origin), m_reader(std::move(reader))
{
}

std::optional<QByteArray> ImagePublication::followLink(const QByteArray& storedFolder, const QByteArray& target,
                                                       int& hops) const
{
    // Counted before the target is followed, so a link that leads back to itself ends at the ninth
    // hop instead of recursing without end.
    if (++hops > MaxLinkHops || target.isEmpty() || target.startsWith('/'))
        return std::nullopt;
    QByteArrayList parts = storedFolder.split('/');
    // Splitting the top folder's empty path gives one empty part; left in, it would pass for a
    // folder that ".." can climb out of.
    parts.removeAll(QByteArray());
    for (const QByteArray& part : target.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (parts.isEmpty())
                return std::nullopt;
            parts.removeLast();
            continue;
        }
        // Each part is resolved before the next one, so ".." climbs from a link's real place. In
        // folder "a" with a/b leading to "d/e", the target "b/../c" goes to d/e, then d, then d/c,
        // not a/c.
        QByteArray path = joined(parts.join('/'), part);
        if (!resolved(path, hops))
            return std::nullopt;
        parts = path.split('/');
    }
    return parts.join('/');
}

// storedPath is input and result: on success it names the real entry. After a failure it may
// already have moved part of the way, so callers must drop it.
std::optional<ImageEntry> ImagePublication::resolved(QByteArray& storedPath, int& hops) const
{
    ImageProblem problem = ImageProblem::None;
    const ImageEntry found = m_reader->entry(storedPath, &problem);
    if (problem != ImageProblem::None)
        return std::nullopt;
    if (found.kind != ImageEntry::Link)
        return found;
    const qsizetype slash = storedPath.lastIndexOf('/');
    const std::optional<QByteArray> target =
        followLink(slash < 0 ? QByteArray() : storedPath.left(slash), found.linkTarget, hops);
    if (!target)
        return std::nullopt;
    storedPath = *target;
    // The link leads to the top folder; its entry is made up here instead of being asked of the
    // reader.
    if (storedPath.isEmpty()) {
        ImageEntry top;
        top.kind = ImageEntry::Folder;
        return top;
    }
    return resolved(storedPath, hops);
}

Resource ImagePublication::find(const PublicationPath& path) const
{
    // Early returns below hand this back with its default kind, Missing, and the path as asked.
    Resource resource;
    resource.path = path;
    if (!path.isValid())
        return resource;
    QByteArray stored;
    ImageEntry found;
    found.kind = ImageEntry::Folder;
    // Relies on the order of ResourceMatch: the value can only rise, so one part found ignoring
    // case and the next found exactly leave IgnoringCase for the whole path.
    ResourceMatch match = ResourceMatch::Exact;
    // One count for the whole path: five links followed for one part leave three for the parts
    // after it.
    int hops = 0;
    for (const QString& part : path.parts()) {
        if (found.kind != ImageEntry::Folder)
            return resource;
        const ImageListing listing = m_reader->list(stored);
        if (listing.problem != ImageProblem::None)
            return resource;
        QList<QByteArray> names;
        names.reserve(listing.entries.size());
        for (const ImageEntry& entry : listing.entries)
            names.append(entry.storedName);
        const NameMatch named = matchName(names, part);
        if (named.index < 0)
            return resource;
        stored = joined(stored, names[named.index]);
        // resolved rewrites stored when it names a link, so the next part is listed in the real
        // folder.
        const std::optional<ImageEntry> real = resolved(stored, hops);
        if (!real)
            return resource;
        found = *real;
        // A name found through its GBK bytes weighs more than one found by its case alone.
        match = qMax(match, named.match);
    }
    resource.kind = kindOf(found);
    resource.match = match;
    resource.storedPath = stored;
    if (resource.kind == ResourceKind::File)
        resource.size = found.size;
    resource.executable = found.executable;
    resource.handle = found.location;
    return resource;
}

QByteArray ImagePublication::read(const Resource& resource, qint64 maxBytes, ReadProblem* problem) const
{
    ReadProblem why = problemBeforeReading(resource);
    QByteArray bytes;
    if (why == ReadProblem::None) {
        ImageProblem found = ImageProblem::None;
        bytes = m_reader->read(resource.storedPath, maxBytes, &found);
        why = readProblemOf(found);
    }
    if (problem)
        *problem = why;
    // Bytes the reader gave along with a problem are dropped, so a caller never takes part of a
    // resource for the whole.
    return why == ReadProblem::None ? bytes : QByteArray();
}

QByteArray ImagePublication::readHead(const Resource& resource, qint64 bytes) const
{
    const std::unique_ptr<ResourceStream> opened = stream(resource);
    if (!opened || bytes <= 0)
        return {};
    // Sized by the smaller of request and resource: 64 bytes asked of a 10-byte file give a buffer
    // of 10. It starts uninitialized, so the truncate after the loop must cut off whatever was not
    // filled.
    QByteArray head(qMin(bytes, opened->size()), Qt::Uninitialized);
    qint64 got = 0;
    while (got < head.size()) {
        const qint64 part = opened->readAt(got, head.data() + got, head.size() - got);
        if (part <= 0)
            break;
        got += part;
    }
    head.truncate(got);
    return head;
}

std::unique_ptr<ResourceStream> ImagePublication::stream(const Resource& resource) const
{
    if (problemBeforeReading(resource) != ReadProblem::None)
        return {};
    return m_reader->stream(resource.storedPath);
}

std::optional<LocalFile> ImagePublication::localFile(const Resource& resource, LocalFileUse use)
{
    return m_copies.copy(*this, resource, use);
}

QList<Entry> ImagePublication::list(const PublicationPath& folder) const
{
    QList<Entry> entries;
    const Resource found = find(folder);
    if (found.kind != ResourceKind::Folder)
        return entries;
    const ImageListing listing = m_reader->list(found.storedPath);
    for (const ImageEntry& entry : listing.entries) {
        // A link's row starts as Missing with size -1 and stays so unless it can be followed
        // below.
        Entry row{entry.storedName, kindOf(entry), entry.kind == ImageEntry::File ? entry.size : -1};
        if (entry.kind == ImageEntry::Folder)
            row.identity = entry.location;
        if (entry.kind == ImageEntry::Link) {
            row.link = true;
            // A copy, because resolved overwrites it; the row keeps the link's own name. Each link
            // also starts with a fresh hop count, so a long chain takes nothing from the next row.
            QByteArray stored = joined(found.storedPath, entry.storedName);
            int hops = 0;
            if (const std::optional<ImageEntry> real = resolved(stored, hops)) {
                row.kind = kindOf(*real);
                row.size = real->kind == ImageEntry::File ? real->size : -1;
            }
        }
        entries.append(row);
    }
    return entries;
}
