#include "Files.h"

#include "NameMatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool existsNative(const QByteArray& path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0;
}

QList<QByteArray> entriesOf(const QByteArray& directory)
{
    QList<QByteArray> names;
    DIR* dir = ::opendir(directory.constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

// The name of part on disk, by the publication's name rules; empty when absent. The listing is read only when
// the name is not there as written.
QByteArray findEntry(const QByteArray& directory, const QString& part, ResourceMatch& match)
{
    const QByteArray utf8 = QFile::encodeName(part);
    match = ResourceMatch::Exact;
    if (existsNative(directory + '/' + utf8))
        return utf8;
    const QList<QByteArray> names = entriesOf(directory);
    const NameMatch found = matchName(names, part);
    match = found.match;
    return found.index < 0 ? QByteArray() : names[found.index];
}

// Qt names files by UTF-8 text, so a name in GBK bytes has no QString that opens it. The link to a descriptor
// held open on it does, for every reader in this process and for the programs it starts.
QString pathForNative(const QByteArray& native)
{
    const QString decoded = QFile::decodeName(native);
    if (QFile::encodeName(decoded) == native)
        return decoded;
    static QMutex mutex;
    static QHash<QByteArray, int> held;
    const QMutexLocker lock(&mutex);
    struct stat onDisk {};
    struct stat opened {};
    int descriptor = held.value(native, -1);
    if (descriptor >= 0 && (::stat(native.constData(), &onDisk) != 0 || ::fstat(descriptor, &opened) != 0 ||
                            onDisk.st_dev != opened.st_dev || onDisk.st_ino != opened.st_ino)) {
        ::close(descriptor); // replaced or removed since
        held.remove(native);
        descriptor = -1;
    }
    if (descriptor < 0) {
        descriptor = ::open(native.constData(), O_PATH | O_CLOEXEC);
        if (descriptor < 0)
            return decoded;
        held.insert(native, descriptor);
    }
    return u"/proc/%1/fd/%2"_qs.arg(::getpid()).arg(descriptor);
}

} // namespace

QString resolveResourcePath(const QString& runDirectory, const QString& relative)
{
    ResourceMatch match = ResourceMatch::Exact;
    return resolveResourcePath(runDirectory, relative, match);
}

QString resolveResourcePath(const QString& runDirectory, const QString& relative, ResourceMatch& match)
{
    match = ResourceMatch::Exact;
    QString slashed = relative;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = slashed.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString exact = runDirectory + QLatin1Char('/') + parts.join(QLatin1Char('/'));
    if (parts.isEmpty() || QFileInfo::exists(exact))
        return exact;

    QByteArray current = QFile::encodeName(runDirectory);
    for (const QString& part : parts) {
        ResourceMatch found = ResourceMatch::Exact;
        const QByteArray name = findEntry(current, part, found);
        if (name.isEmpty()) {
            match = ResourceMatch::Missing;
            return exact;
        }
        // A name found through its GBK bytes weighs more than one found by its case alone.
        match = qMax(match, found);
        current += '/' + name;
    }
    return pathForNative(current);
}
