/*
 * Opens paths below a root descriptor with openat2, where the kernel itself keeps the lookup
 * inside root. Once that call has failed with ENOSYS, paths are walked one part at a time instead,
 * each folder's descriptor being the start for the next part.
 */
#include "BeneathOpen.h"

#include <QList>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Relaxed order is enough: the flag guards no other data, and a thread that still sees false only
// makes one more failing call.
std::atomic<bool> openat2Missing{false};

// close may change errno, so the saved error is put back after it.
int closeKeepingErrno(int descriptor, int error)
{
    ::close(descriptor);
    errno = error;
    return -1;
}

} // namespace

int openBeneath(int root, const QByteArray& path, int flags)
{
    if (!openat2Missing.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = quint64(flags | O_CLOEXEC);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const QByteArray name = path.isEmpty() ? QByteArray(".") : path;
        for (;;) {
            const long descriptor = ::syscall(SYS_openat2, root, name.constData(), &how, sizeof how);
            if (descriptor >= 0)
                return int(descriptor);
            // EAGAIN: a rename raced the lookup.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            if (errno != ENOSYS)
                return -1;
            break;
        }
        // A kernel before 5.6, or a sandbox that filters the call.
        openat2Missing.store(true, std::memory_order_relaxed);
    }
    return openBeneathWithoutLinks(root, path, flags);
}

int openBeneathWithoutLinks(int root, const QByteArray& path, int flags)
{
    const QList<QByteArray> parts = path.split('/');
    int current = ::openat(root, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (current < 0)
        return -1;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray& part = parts[i];
        if (part.isEmpty() && parts.size() == 1)
            break; // root itself
        // "/a", "a//b" and "a/" each split into an empty part and are refused just as ".." is.
        if (part.isEmpty() || part == "." || part == "..")
            return closeKeepingErrno(current, EXDEV);
        const bool last = i == parts.size() - 1;
        const int next = ::openat(current, part.constData(), (last ? flags : O_PATH) | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return closeKeepingErrno(current, errno);
        ::close(current);
        // From here on the error returns close the new descriptor; the old one is already closed.
        current = next;
        // O_PATH with O_NOFOLLOW opens a link itself instead of failing.
        struct stat info {};
        if (::fstat(current, &info) != 0)
            return closeKeepingErrno(current, errno);
        if (S_ISLNK(info.st_mode))
            return closeKeepingErrno(current, ELOOP);
        if (!last && !S_ISDIR(info.st_mode))
            return closeKeepingErrno(current, ENOTDIR);
    }
    // The walk left only an O_PATH descriptor on root, which cannot be read, so root is opened
    // again with the caller's flags.
    if (path.isEmpty()) {
        const int opened = ::openat(current, ".", flags | O_CLOEXEC);
        const int error = errno;
        ::close(current);
        errno = error;
        return opened;
    }
    return current;
}
