/*
 * Copies files out of a publication in two passes: copy() has plan() gather and count what is
 * needed, then makes the private folder and writes file by file, so a request over the limits is
 * refused before anything is written. The targets written and their byte sum last between calls,
 * so a repeated request adds nothing to the sum. Inside the folder the work goes by open
 * descriptors and names relative to them, and links are not followed. The descriptor of the lock
 * ties folder and run together: while it is open, removeLeftovers() in another run passes the
 * folder by.
 */
#include "RuntimeCopies.h"

#include "ResourceStream.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char LockName[] = ".lock";
constexpr char FolderPrefix[] = "folio-";
// Deeper folders of a program's folder are left out: a link inside the publication can make a loop.
constexpr int MaxFolderDepth = 8;
// Leftover folders are the player's own and shallow; anything deeper is not removed.
constexpr int MaxRemovalDepth = 64;

// A stored name as the desktop should see it; empty for one that cannot be a name here.
QByteArray decodedPart(const QByteArray& stored)
{
    const QByteArray part = nameForMessages(stored).toUtf8();
    // A "/" would turn one name into two path parts, and a zero byte would end the C string given
    // to openat() early, so either would put the copy under another name.
    if (part.isEmpty() || part == "." || part == ".." || part.contains('/') || part.contains('\0'))
        return {};
    return part;
}

// One part that cannot be a name refuses the whole path. An empty path splits into a single empty
// part, and "a//b" or a leading "/" also gives an empty one, so these come back empty too.
QByteArray decodedPath(const QByteArray& storedPath)
{
    QByteArrayList parts;
    for (const QByteArray& stored : storedPath.split('/')) {
        const QByteArray part = decodedPart(stored);
        if (part.isEmpty())
            return {};
        parts.append(part);
    }
    return parts.join('/');
}

QString lastPart(const Resource& resource)
{
    return resource.path.parts().isEmpty() ? QString() : resource.path.parts().last();
}

// Everything below the folder open at descriptor, without following a link: a link is removed as a name.
bool removeBelow(int descriptor, int depth)
{
    // closedir() closes the descriptor the listing was built on, so the walk gets a duplicate and
    // the caller's own stays usable for the calls below.
    const int listed = ::dup(descriptor);
    DIR* folder = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!folder) {
        if (listed >= 0)
            ::close(listed);
        return false;
    }
    bool removed = true;
    while (const dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info {};
        if (::fstatat(descriptor, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            removed = false;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            // The first call has depth 0, so folders down to depth 64 are emptied. One deeper is
            // not opened and stays, and with it the folders that hold it.
            const int inner = depth < MaxRemovalDepth
                                  ? ::openat(descriptor, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                  : -1;
            const bool emptied = inner >= 0 && removeBelow(inner, depth + 1);
            if (inner >= 0)
                ::close(inner);
            // removed stands last so that the removal is tried even after an earlier entry failed;
            // put first, it would skip all that follow.
            removed = emptied && ::unlinkat(descriptor, name, AT_REMOVEDIR) == 0 && removed;
        } else {
            removed = ::unlinkat(descriptor, name, 0) == 0 && removed;
        }
    }
    ::closedir(folder);
    return removed;
}

// The folder named name in parent, when it is a leftover of a run that is gone: its lock could be taken.
void removeIfLeftOver(int parent, const char* name)
{
    struct stat info {};
    // A link, a plain file or another user's folder that merely bears the prefix is passed over.
    // O_NOFOLLOW at the open below covers a name that became a link after this look.
    if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return;
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    // No lock: not made by a run of the player, or made a moment ago; left alone either way.
    const int lock = ::openat(folder, LockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // A live run holds this lock, so LOCK_NB makes the call fail at once instead of waiting for
    // that run to end. Once taken, the lock is kept until the removal is through.
    if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0) {
        if (removeBelow(folder, 0))
            ::unlinkat(parent, name, AT_REMOVEDIR);
    }
    if (lock >= 0)
        ::close(lock);
    ::close(folder);
}

} // namespace

RuntimeCopies::RuntimeCopies(QByteArray runtimeFolder, Limits limits)
    : m_runtimeFolder(std::move(runtimeFolder)), m_limits(limits)
{
}

RuntimeCopies::RuntimeCopies(QByteArray runtimeFolder) : RuntimeCopies(std::move(runtimeFolder), Limits()) {}

RuntimeCopies::~RuntimeCopies()
{
    // Each copy() that works restarts this clock. With the default of 10000 ms, a copy handed over
    // 3 s before the end keeps the folder and one from 12 s before does not; a startingMs of 0
    // never keeps it.
    const bool starting =
        m_limits.startingMs > 0 && m_lastCopy.isValid() && !m_lastCopy.hasExpired(m_limits.startingMs);
    if (m_folderDescriptor >= 0 && !starting) {
        removeBelow(m_folderDescriptor, 0);
        ::close(m_folderDescriptor);
        ::rmdir(m_folder.constData());
    } else if (m_folderDescriptor >= 0) {
        ::close(m_folderDescriptor);
    }
    // Closed last, so that the lock covers the whole removal. For a folder that stays, this close
    // is what frees the lock for a later removeLeftovers().
    if (m_lock >= 0)
        ::close(m_lock);
}

void RuntimeCopies::removeLeftovers(const QByteArray& runtimeFolder)
{
    if (runtimeFolder.isEmpty())
        return;
    const int parent = ::open(runtimeFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    // The names are gathered first and the folders removed afterwards, so that the listing does
    // not change while readdir() walks it.
    QByteArrayList names;
    const int listed = ::dup(parent);
    if (DIR* folder = listed < 0 ? nullptr : ::fdopendir(listed)) {
        while (const dirent* entry = ::readdir(folder)) {
            // sizeof counts the closing zero, so six characters are compared: "folio-Ab12Cd"
            // matches, "folio" does not.
            if (std::strncmp(entry->d_name, FolderPrefix, sizeof FolderPrefix - 1) == 0)
                names.append(entry->d_name);
        }
        ::closedir(folder);
    } else if (listed >= 0) {
        ::close(listed);
    }
    for (const QByteArray& name : names)
        removeIfLeftOver(parent, name.constData());
    ::close(parent);
}

std::optional<LocalFile> RuntimeCopies::copy(const Publication& publication, const Resource& resource, LocalFileUse use)
{
    m_problem.clear();
    if (resource.kind != ResourceKind::File)
        return std::nullopt;
    const QString name = lastPart(resource);
    if (m_runtimeFolder.isEmpty()) {
        m_problem = u"无法运行 " + name + u"：没有私用的运行文件夹（XDG_RUNTIME_DIR），不能从映像中复制出来。";
        return std::nullopt;
    }
    Plan planned;
    if (!plan(publication, resource, use, planned)) {
        // plan() words a refusal for the limits itself and leaves m_problem empty only for a name
        // that cannot be decoded.
        if (m_problem.isEmpty())
            m_problem = u"无法运行 " + name + u"：它在作品中的名字不能用作文件名。";
        return std::nullopt;
    }
    if (!makeFolder()) {
        m_problem = u"无法运行 " + name + u"：不能建立运行文件夹 " + QFile::decodeName(m_runtimeFolder) +
                    u"/folio-…（" + QString::fromLocal8Bit(std::strerror(errno)) + u"）。";
        return std::nullopt;
    }
    // The first failure ends the request, but files written before it stay and are recorded, so
    // another try finds them in place and does not count them again.
    for (const Planned& file : std::as_const(planned.files)) {
        if (!write(publication, file)) {
            m_problem =
                u"无法运行 " + name + u"：从映像复制时出错（" + QString::fromLocal8Bit(std::strerror(errno)) + u"）。";
            return std::nullopt;
        }
        if (!m_copied.contains(file.target)) {
            m_copied.insert(file.target);
            m_copiedBytes += qMax<qint64>(file.resource.size, 0);
        }
    }
    // Restarted even when all files were there already: what is handed over a second time needs
    // the folder just as much.
    m_lastCopy.start();
    LocalFile local;
    local.nativePath = m_folder + '/' + decodedPath(resource.storedPath);
    // All but "/" and the unreserved characters is escaped, as StrictMode takes no raw blanks and
    // a bare "#" would begin a fragment: "a b#1.exe" becomes "a%20b%231.exe".
    local.url = QUrl::fromEncoded("file://" + local.nativePath.toPercentEncoding("/"), QUrl::StrictMode);
    return local;
}

bool RuntimeCopies::plan(const Publication& publication, const Resource& resource, LocalFileUse use, Plan& planned)
{
    if (decodedPath(resource.storedPath).isEmpty())
        return false;
    if (use == LocalFileUse::Program) {
        // The folder by its stored name: a publication inside an image hands over the image's own resource.
        const qsizetype slash = resource.storedPath.lastIndexOf('/');
        const QByteArray parent = slash < 0 ? QByteArray() : decodedPath(resource.storedPath.left(slash));
        if (slash < 0 || !parent.isEmpty())
            planFolder(publication, PublicationPath::fromText(QString::fromUtf8(parent)), parent, 0, planned);
    }
    const QByteArray target = decodedPath(resource.storedPath);
    // The walk may not have brought the file itself: it runs only for a program, stops at the
    // limits and leaves out what is reached through a link. Adding the file a second time would
    // count its bytes twice.
    if (std::none_of(planned.files.cbegin(), planned.files.cend(),
                     [&](const Planned& file) { return file.target == target; }))
        add(planned, resource, target);
    if (!overLimits(planned))
        return true;
    // Tells a full run from a request too large by itself. With the default 1024 MB, 700 copied
    // and 400 new make 1100, yet the 400 alone would fit: the run is full. A first request of 1100
    // gets the message about the folder below.
    if (m_copiedBytes > 0 && planned.newBytes <= m_limits.bytes && planned.files.size() <= m_limits.entries &&
        planned.folders <= m_limits.entries) {
        m_problem =
            u"无法运行 " + lastPart(resource) +
            QStringLiteral("：这次阅读从映像中复制出来的文件将超过 %1 MB，不能再复制。").arg(m_limits.bytes >> 20);
        return false;
    }
    m_problem = u"无法运行 " + lastPart(resource) +
                QStringLiteral("：它所在的文件夹太大（超过 %1 MB 或 %2 个文件），不能从映像中复制出来。")
                    .arg(m_limits.bytes >> 20)
                    .arg(m_limits.entries);
    return false;
}

bool RuntimeCopies::overLimits(const Plan& planned) const
{
    return m_copiedBytes + planned.newBytes > m_limits.bytes || planned.files.size() > m_limits.entries ||
           planned.folders > m_limits.entries;
}

void RuntimeCopies::add(Plan& planned, const Resource& resource, const QByteArray& target) const
{
    planned.files.append({resource, target});
    // A target already written adds no bytes but still counts as a file of this plan. A negative
    // size counts as zero, so it cannot lower the sum.
    if (!m_copied.contains(target))
        planned.newBytes += qMax<qint64>(resource.size, 0);
}

// Adds the folder's files and, depth first, those of its subfolders. The program's own folder has
// depth 0, so files eight folders further down still come along; deeper ones are left out without
// a message.
void RuntimeCopies::planFolder(const Publication& publication, const PublicationPath& folder,
                               const QByteArray& decodedFolder, int depth, Plan& planned)
{
    ++planned.folders;
    for (const Entry& entry : publication.list(folder)) {
        // Tested before each entry, so that a huge folder ends the walk soon after a limit is
        // passed. The one entry that went over stays in the plan, which is how plan() notices.
        if (overLimits(planned))
            return; // the caller refuses
        const QByteArray part = decodedPart(entry.storedName);
        const PublicationPath path = folder.child(QString::fromUtf8(part));
        if (part.isEmpty() || !path.isValid())
            continue;
        const QByteArray decoded = decodedFolder.isEmpty() ? part : decodedFolder + '/' + part;
        if (entry.kind == ResourceKind::Folder) {
            // A folder met before (an image's folder that holds itself or an ancestor) is copied once.
            if (depth < MaxFolderDepth && (!entry.identity || !planned.seenFolders.contains(entry.identity))) {
                if (entry.identity)
                    planned.seenFolders.insert(entry.identity);
                planFolder(publication, path, decoded, depth + 1, planned);
            }
            continue;
        }
        const Resource found = publication.find(path);
        // Found elsewhere: reached through a link, which is not copied.
        if (entry.kind != ResourceKind::File || found.kind != ResourceKind::File ||
            decodedPath(found.storedPath) != decoded)
            continue;
        add(planned, found, decoded);
    }
}

bool RuntimeCopies::makeFolder()
{
    if (m_folderDescriptor >= 0)
        return true;
    // mkdtemp() puts the real name over the X's in place and makes the folder for this user alone.
    QByteArray folder = m_runtimeFolder + '/' + FolderPrefix + "XXXXXX";
    if (!::mkdtemp(folder.data()))
        return false;
    m_folderDescriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_folderDescriptor >= 0)
        m_lock = ::openat(m_folderDescriptor, LockName, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // m_lock is also still -1 when the folder could not be opened, so this one test covers both
    // failures.
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX) != 0) {
        const int error = errno;
        if (m_lock >= 0)
            ::close(m_lock);
        if (m_folderDescriptor >= 0) {
            ::unlinkat(m_folderDescriptor, LockName, 0);
            ::close(m_folderDescriptor);
        }
        ::rmdir(folder.constData());
        m_lock = m_folderDescriptor = -1;
        // The cleanup calls may have changed errno, which copy() puts into its message. With both
        // descriptors back at -1, the next copy starts afresh.
        errno = error;
        return false;
    }
    // Set only once the lock is held, so folder() never names a folder that makeFolder() gave up.
    m_folder = folder;
    return true;
}

bool RuntimeCopies::write(const Publication& publication, const Planned& file)
{
    QByteArrayList parts = file.target.split('/');
    const QByteArray name = parts.takeLast();
    int folder = ::dup(m_folderDescriptor);
    for (const QByteArray& part : parts) {
        if (folder < 0)
            return false;
        // An existing folder is normal here: files of the same folder share it, and so do later
        // copies.
        if (::mkdirat(folder, part.constData(), 0700) != 0 && errno != EEXIST) {
            ::close(folder);
            return false;
        }
        const int inner = ::openat(folder, part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(folder);
        // A failed open leaves -1 here; the test at the top of the loop, or the one after it for
        // the last part, ends the write.
        folder = inner;
    }
    if (folder < 0)
        return false;
    const mode_t mode = file.resource.executable ? 0700 : 0600;
    const int out = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0) {
        // O_EXCL never overwrites. A file already there was finished earlier, since a failed one
        // is unlinked below, so it passes as copied.
        const bool copiedBefore = errno == EEXIST;
        ::close(folder);
        return copiedBefore;
    }
    bool written = false;
    if (const std::unique_ptr<ResourceStream> in = publication.stream(file.resource)) {
        QByteArray buffer(256 * 1024, Qt::Uninitialized);
        qint64 offset = 0;
        for (;;) {
            const qint64 got = in->readAt(offset, buffer.data(), buffer.size());
            if (got == 0) {
                written = true;
                break;
            }
            // The stream may give more than the size plan() counted, so the limit is applied again
            // to what really arrives. It bounds this one file, not the sum of the run.
            if (got < 0 || offset + got > m_limits.bytes) {
                errno = got < 0 ? EIO : EFBIG;
                break;
            }
            qint64 done = 0;
            // write() may take only part of the buffer or be interrupted by a signal, so it is
            // repeated until the whole piece is out.
            while (done < got) {
                const ssize_t put = ::write(out, buffer.constData() + done, size_t(got - done));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0) {
                    errno = put == 0 ? EIO : errno;
                    break;
                }
                done += put;
            }
            if (done < got)
                break;
            offset += got;
        }
    } else {
        errno = EIO;
    }
    const int error = errno;
    ::close(out);
    // A partial file must not stay: the next try would meet EEXIST and take it for a finished
    // copy.
    if (!written)
        ::unlinkat(folder, name.constData(), 0);
    ::close(folder);
    errno = error;
    return written;
}
