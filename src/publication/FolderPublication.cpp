/*
 * Serves a publication from a folder on disk. A descriptor on that folder is held from open to
 * destruction, and lookups, listings and reads start from it through openBeneath. find turns a
 * path into a Resource carrying the name's bytes as stored on disk; the reading methods open those
 * bytes anew, so they have to cope with a file that changed in between. Folder listings are cached
 * under a mutex for names that are not there as written.
 */
#include "FolderPublication.h"

#include "BeneathOpen.h"
#include "NameMatcher.h"
#include "NativeFile.h"
#include "ResourceStream.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The root is the empty folder; a slash put before name there would make it absolute, which
// openBeneath refuses.
QByteArray joined(const QByteArray& folder, const QByteArray& name)
{
    return folder.isEmpty() ? name : folder + '/' + name;
}

// "." and empty parts dropped, so a URL made from it is clean; ".." kept, as only the kernel knows where it
// leads.
QByteArray absoluteOf(const QByteArray& folder)
{
    QByteArray whole = folder;
    if (!folder.startsWith('/')) {
        char* here = ::getcwd(nullptr, 0);
        whole = QByteArray(here ? here : "") + '/' + folder;
        ::free(here);
    }
    // With /home/u as the current directory, "./pub//x" becomes "/home/u/pub/x".
    QByteArrayList kept;
    for (const QByteArray& part : whole.split('/')) {
        if (!part.isEmpty() && part != ".")
            kept.append(part);
    }
    return '/' + kept.join('/');
}

// Size and the executable mark are set for regular files only; one execute bit of owner, group or
// others is enough for the mark.
void describe(Resource& resource, const struct stat& info)
{
    if (S_ISREG(info.st_mode)) {
        resource.kind = ResourceKind::File;
        resource.size = info.st_size;
        resource.executable = (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    } else {
        resource.kind = S_ISDIR(info.st_mode) ? ResourceKind::Folder : ResourceKind::NotAFile;
    }
    resource.modified =
        QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000);
}

// Owns its descriptor and closes it at the end, so a copy would close the same number twice. The
// size stays the one found at opening.
class FolderStream : public ResourceStream {
public:
    explicit FolderStream(RegularFile& file) : m_size(file.size()), m_descriptor(file.keepOpen()) {}
    ~FolderStream() override { ::close(m_descriptor); }
    FolderStream(const FolderStream&) = delete;
    FolderStream& operator=(const FolderStream&) = delete;

    qint64 size() const override { return m_size; }
    // pread does not move a shared file position, so reads at different offsets do not disturb
    // each other. Gives 0 at or past the end, -1 on failure.
    qint64 readAt(qint64 offset, void* out, qint64 length) override
    {
        if (offset < 0 || length < 0)
            return -1;
        for (;;) {
            const ssize_t got = ::pread(m_descriptor, out, size_t(length), off_t(offset));
            if (got < 0 && errno == EINTR)
                continue;
            return got;
        }
    }

private:
    qint64 m_size;
    int m_descriptor;
};

} // namespace

std::unique_ptr<FolderPublication> FolderPublication::open(const QByteArray& folder)
{
    // A zero byte would end the name early in the C call and open some other folder.
    if (folder.isEmpty() || folder.contains('\0')) {
        errno = ENOENT;
        return {};
    }
    const int root = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return {};
    return std::unique_ptr<FolderPublication>(new FolderPublication(root, folder, absoluteOf(folder)));
}

FolderPublication::FolderPublication(int root, const QByteArray& origin, const QByteArray& absolute)
    : m_root(root), m_origin(origin), m_absolute(absolute)
{
}

FolderPublication::~FolderPublication()
{
    ::close(m_root);
}

QString FolderPublication::kindName() const
{
    return QStringLiteral("folder");
}

// The lock is held while the disk is read, so two threads never list the same folder at once. A
// folder that cannot be opened is stored as an empty list, and later calls get that list too.
QList<QByteArray> FolderPublication::namesIn(const QByteArray& storedFolder) const
{
    const QMutexLocker lock(&m_listingsMutex);
    const auto cached = m_listings.constFind(storedFolder);
    if (cached != m_listings.constEnd())
        return *cached;
    QList<QByteArray> names;
    const int descriptor = openBeneath(m_root, storedFolder, O_RDONLY | O_DIRECTORY);
    // fdopendir takes the descriptor over and closedir closes it; only when fdopendir fails is it
    // still ours to close.
    if (DIR* dir = descriptor >= 0 ? ::fdopendir(descriptor) : nullptr) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
    } else if (descriptor >= 0) {
        ::close(descriptor);
    }
    m_listings.insert(storedFolder, names);
    return names;
}

// Builds the stored name part by part. For "MP3/a.mp3" with "mp3" on disk, the probe for "MP3"
// fails with ENOENT, the listing yields "mp3", and the next probe is for "mp3/a.mp3". An early
// return leaves all but the path at its defaults.
Resource FolderPublication::find(const PublicationPath& path) const
{
    Resource resource;
    resource.path = path;
    if (!path.isValid())
        return resource;
    QByteArray stored;
    ResourceMatch match = ResourceMatch::Exact;
    for (const QString& part : path.parts()) {
        const QByteArray exact = joined(stored, part.toUtf8());
        const int probe = openBeneath(m_root, exact, O_PATH);
        if (probe >= 0) {
            ::close(probe);
            stored = exact;
            continue;
        }
        // Anything but absence (a link leading out, a file on the way) ends the search.
        if (errno != ENOENT)
            return resource;
        const QList<QByteArray> names = namesIn(stored);
        const NameMatch found = matchName(names, part);
        if (found.index < 0)
            return resource;
        stored = joined(stored, names[found.index]);
        // A name found through its GBK bytes weighs more than one found by its case alone.
        match = qMax(match, found.match);
    }
    // Opened once more because a name from the cached listing may be gone by now. A path without
    // parts leaves stored empty, which opens the root.
    const int descriptor = openBeneath(m_root, stored, O_PATH);
    if (descriptor < 0)
        return resource;
    struct stat info {};
    const bool known = ::fstat(descriptor, &info) == 0;
    ::close(descriptor);
    if (!known)
        return resource;
    describe(resource, info);
    resource.match = match;
    resource.storedPath = stored;
    return resource;
}

int FolderPublication::openResource(const Resource& resource, int flags, ReadProblem* problem) const
{
    ReadProblem why = ReadProblem::None;
    int descriptor = -1;
    if (resource.kind == ResourceKind::Missing) {
        why = ReadProblem::Missing;
    } else if (resource.kind != ResourceKind::File) {
        why = ReadProblem::NotAFile;
    } else {
        // Without O_NONBLOCK, a FIFO put in the file's place would hang the open until a writer
        // came.
        descriptor = openBeneath(m_root, resource.storedPath, flags | O_NONBLOCK);
        if (descriptor < 0)
            why = errno == ENOENT || errno == EXDEV || errno == ELOOP ? ReadProblem::Missing : ReadProblem::ReadError;
    }
    if (problem)
        *problem = why;
    return descriptor;
}

QByteArray FolderPublication::read(const Resource& resource, qint64 maxBytes, ReadProblem* problem) const
{
    ReadProblem why = ReadProblem::None;
    QByteArray bytes;
    RegularFile file(openResource(resource, O_RDONLY, &why));
    if (why == ReadProblem::None) {
        if (!file.isOpen()) {
            why = ReadProblem::NotAFile; // replaced since it was found
        } else if (file.size() > maxBytes) {
            why = ReadProblem::TooLarge;
        } else {
            // Asks for one byte too many to notice growth: for a 100-byte file, 101 bytes mean
            // TooLarge, 99 mean ReadError, and only exactly 100 are returned.
            bytes = file.read(file.size() + 1);
            // More than it held when opened: it is growing, and could grow past any limit.
            if (bytes.size() > file.size())
                why = ReadProblem::TooLarge;
            else if (bytes.size() < file.size())
                why = ReadProblem::ReadError;
        }
    }
    if (problem)
        *problem = why;
    if (why != ReadProblem::None)
        return {};
    return bytes;
}

// Unlike read, applies no size limit and drops the reason for a failed open.
QByteArray FolderPublication::readHead(const Resource& resource, qint64 bytes) const
{
    ReadProblem why = ReadProblem::None;
    RegularFile file(openResource(resource, O_RDONLY, &why));
    return file.read(bytes);
}

std::unique_ptr<ResourceStream> FolderPublication::stream(const Resource& resource) const
{
    ReadProblem why = ReadProblem::None;
    RegularFile file(openResource(resource, O_RDONLY, &why));
    if (!file.isOpen())
        return {};
    return std::make_unique<FolderStream>(file);
}

// Makes no copy, whatever the use: the path leads to the publication's own file. It is not opened
// here, so it may have vanished since find.
std::optional<LocalFile> FolderPublication::localFile(const Resource& resource, LocalFileUse)
{
    if (resource.kind != ResourceKind::File)
        return std::nullopt;
    LocalFile local;
    local.nativePath = m_absolute + '/' + resource.storedPath;
    // Built from the bytes, so a GBK name reaches the desktop as it is on disk.
    local.url = QUrl::fromEncoded("file://" + local.nativePath.toPercentEncoding("/"), QUrl::StrictMode);
    return local;
}

// Names come from the cached listing, but kind and size are read from disk on each call. An entry
// that cannot be opened, such as a link leading out, is still listed, with the default kind and
// size.
QList<Entry> FolderPublication::list(const PublicationPath& folder) const
{
    QList<Entry> entries;
    const Resource found = find(folder);
    if (found.kind != ResourceKind::Folder)
        return entries;
    for (const QByteArray& name : namesIn(found.storedPath)) {
        Resource row;
        const int descriptor = openBeneath(m_root, joined(found.storedPath, name), O_PATH);
        struct stat info {};
        if (descriptor >= 0 && ::fstat(descriptor, &info) == 0)
            describe(row, info);
        if (descriptor >= 0)
            ::close(descriptor);
        entries.append({name, row.kind, row.size});
    }
    return entries;
}
