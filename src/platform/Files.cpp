/*
 * Reads files under a size cap and turns backslashed, loosely cased resource names into paths on
 * disk. A failed read gives empty bytes, just as an empty file does.
 */
#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray readWholeFile(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > maxBytes || !file.open(QIODevice::ReadOnly))
        return {};
    // Read what the file holds now, not what a limit allows: read(n) reserves n bytes up front.
    QByteArray bytes = file.read(qMin(maxBytes, info.size()) + 1);
    // The extra byte requested reveals growth since the size was taken: with a limit and size of
    // 10, 11 bytes are asked for, and getting 11 means refusal.
    if (bytes.size() > maxBytes)
        return {};
    return bytes;
}

namespace {

// Among names differing only in case, the first in the listing wins.
QString findEntryIgnoringCase(const QString& directory, const QString& name)
{
    const QDir dir(directory);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return {};
}

} // namespace

QString resolveResourcePath(const QString& runDirectory, const QString& relative)
{
    QString slashed = relative;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = slashed.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString exact = runDirectory + QLatin1Char('/') + parts.join(QLatin1Char('/'));
    if (parts.isEmpty() || QFileInfo::exists(exact))
        return exact;

    // Descends one component at a time, exact name first: for jpg/a.jpg with JPG/a.jpg on disk,
    // JPG is found by listing, then a.jpg directly below it.
    QString current = runDirectory;
    for (const QString& part : parts) {
        const QString direct = current + QLatin1Char('/') + part;
        if (QFileInfo::exists(direct)) {
            current = direct;
            continue;
        }
        const QString found = findEntryIgnoringCase(current, part);
        if (found.isEmpty())
            return exact;
        current = found;
    }
    return current;
}
