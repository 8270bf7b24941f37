/*
 * Chooses a reader by the file's suffix and answers path queries on top of the virtual functions
 * that a reader supplies. A lookup climbs the path: entry() lists the parent folder, and list(),
 * when it has no kept listing, asks entry() for that folder in turn, until the empty path of the
 * top ends the recursion. Kept listings are shared between threads under a mutex. read() and
 * stream() call the virtual functions only for an entry that checkedFile() has passed.
 */
#include "ImageReader.h"

#include "CdImageReader.h"
#include "ImageFile.h"
#include "IsoImageReader.h"
#include "SevenZipArchiveReader.h"
#include "ZipArchiveReader.h"

#include <QMutexLocker>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray lowerSuffix(const QByteArray& path)
{
    // A dot in a folder's name must not count: in "/a.d/disc" the last dot is at 2 and the last
    // slash at 4, so the suffix is empty. Without either character both are -1, which gives an
    // empty suffix too.
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.lastIndexOf('.');
    return dot > slash ? path.mid(dot + 1).toLower() : QByteArray();
}

const ImageEntry* findIn(const ImageListing& listing, const QByteArray& name)
{
    for (const ImageEntry& entry : listing.entries) {
        if (entry.storedName == name)
            return &entry;
    }
    return nullptr;
}

void setProblem(ImageProblem* problem, ImageProblem value)
{
    if (problem)
        *problem = value;
}

} // namespace

bool isUsableStoredName(const QByteArray& name)
{
    // Whole names are compared, so "..." and ".hidden" pass.
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

OpenedImage ImageReader::open(const QByteArray& path)
{
    OpenedImage opened;
    // O_NONBLOCK: a FIFO named like an image must not hold the open.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        opened.problem = ImageProblem::NotFound;
        opened.detail = QString::fromLocal8Bit(std::strerror(errno));
        return opened;
    }
    struct stat status {};
    // The check is made on the open descriptor, not on the path, so the file checked is the file
    // that will be read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        opened.problem = ImageProblem::NotAFile;
        return opened;
    }
    const QByteArray suffix = lowerSuffix(path);
    if (suffix == "bin") {
        // Raw sectors say nothing of their tracks: the cue sheet of the same name beside them does.
        ::close(fd);
        // Three characters go and the dot stays: "a/disc.BIN" gives "a/disc.", then "a/disc.cue",
        // "a/disc.CUE" and "a/disc.Cue" are tried in turn. The nested open() sees the suffix
        // "cue", so it cannot come back here.
        const QByteArray base = path.left(path.size() - 3);
        struct stat cue {};
        for (const char* cueSuffix : {"cue", "CUE", "Cue"}) {
            const QByteArray cuePath = base + cueSuffix;
            if (::stat(cuePath.constData(), &cue) == 0)
                return open(cuePath);
        }
        opened.problem = ImageProblem::NotFound;
        opened.detail = QString::fromLocal8Bit(QByteArray(base.mid(base.lastIndexOf('/') + 1) + "cue"));
        return opened;
    }
    // From here on the descriptor belongs to this object, so the Unsupported return needs no close
    // of its own.
    ImageFile file(fd, qint64(status.st_size), path);
    if (suffix == "iso")
        return IsoImageReader::open(std::move(file));
    if (suffix == "cue" || suffix == "nrg")
        return CdImageReader::open(std::move(file));
    if (suffix == "zip")
        return ZipArchiveReader::open(std::move(file));
    if (suffix == "7z")
        return SevenZipArchiveReader::open(std::move(file));
    opened.problem = ImageProblem::Unsupported;
    return opened;
}

ImageListing ImageReader::list(const QByteArray& storedFolder) const
{
    {
        // The mutex covers only the lookup. Listing a folder calls list() again for its parents,
        // and QMutex is not recursive, so holding it would deadlock. Two threads may thus list the
        // same folder at once; the later insert replaces the earlier.
        QMutexLocker locker(&m_listingsLock);
        const auto cached = m_listings.constFind(storedFolder);
        if (cached != m_listings.constEnd())
            return *cached;
    }
    ImageListing listing;
    if (storedFolder.isEmpty()) {
        listing = listFolder(storedFolder, nullptr);
    } else {
        ImageProblem problem = ImageProblem::None;
        // For "a/b" this lists "a", which asks for the entry "a", which lists the top.
        const ImageEntry folder = entry(storedFolder, &problem);
        if (problem != ImageProblem::None)
            listing.problem = problem;
        else if (folder.kind != ImageEntry::Folder)
            listing.problem = ImageProblem::NotFound;
        else if (!folder.intact)
            listing.problem = ImageProblem::Damaged;
        else
            listing = listFolder(storedFolder, &folder);
    }
    // A failed listing is kept as well, without entries, so the next call gets the same problem
    // without trying again.
    if (listing.problem != ImageProblem::None)
        listing.entries.clear();
    // listFolder() may leave "." and ".." in its result; they go before the listing is kept.
    listing.entries.removeIf([](const ImageEntry& entry) { return !isUsableStoredName(entry.storedName); });
    QMutexLocker locker(&m_listingsLock);
    m_listings.insert(storedFolder, listing);
    return listing;
}

ImageEntry ImageReader::entry(const QByteArray& storedPath, ImageProblem* problem) const
{
    setProblem(problem, ImageProblem::None);
    // "a/b/c" splits into "a/b" and "c". Without a slash the index is -1, so the parent is the top
    // and the name starts at 0.
    const qsizetype slash = storedPath.lastIndexOf('/');
    const QByteArray parent = slash < 0 ? QByteArray() : storedPath.left(slash);
    const QByteArray name = storedPath.mid(slash + 1);
    if (!isUsableStoredName(name)) {
        setProblem(problem, ImageProblem::NotFound);
        return {};
    }
    const ImageListing listing = list(parent);
    if (listing.problem != ImageProblem::None) {
        setProblem(problem, listing.problem);
        return {};
    }
    if (const ImageEntry* found = findIn(listing, name))
        return *found;
    setProblem(problem, ImageProblem::NotFound);
    return {};
}

ImageEntry ImageReader::checkedFile(const QByteArray& storedPath, ImageProblem* problem) const
{
    ImageEntry file = entry(storedPath, problem);
    // The outcome of entry() is read back through the pointer, so callers must pass a real one, as
    // read() and stream() do.
    if (problem && *problem != ImageProblem::None)
        return {};
    // The first reason that applies wins: a file both damaged and encrypted is reported as
    // Damaged.
    if (file.kind != ImageEntry::File)
        setProblem(problem, ImageProblem::NotAFile);
    else if (!file.intact)
        setProblem(problem, ImageProblem::Damaged);
    else if (file.encrypted)
        setProblem(problem, ImageProblem::Encrypted);
    return file;
}

QByteArray ImageReader::read(const QByteArray& storedPath, qint64 maxBytes, ImageProblem* problem) const
{
    ImageProblem found = ImageProblem::None;
    const ImageEntry file = checkedFile(storedPath, &found);
    // The listed size decides before any data is read; a file of exactly maxBytes passes.
    if (found == ImageProblem::None && file.size > maxBytes)
        found = ImageProblem::TooLarge;
    setProblem(problem, found);
    if (found != ImageProblem::None)
        return {};
    QByteArray bytes = readFile(file, maxBytes, &found);
    setProblem(problem, found);
    // Bytes that arrived before a failure are dropped, so a caller never gets part of a file.
    return found == ImageProblem::None ? bytes : QByteArray();
}

std::unique_ptr<ResourceStream> ImageReader::stream(const QByteArray& storedPath, ImageProblem* problem) const
{
    ImageProblem found = ImageProblem::None;
    const ImageEntry file = checkedFile(storedPath, &found);
    setProblem(problem, found);
    if (found != ImageProblem::None)
        return nullptr;
    std::unique_ptr<ResourceStream> opened = streamFile(file, &found);
    setProblem(problem, found);
    return found == ImageProblem::None ? std::move(opened) : nullptr;
}
