/*
 * Helpers for tests that work on a publication folder: copying it, proving it unchanged, and
 * editing its start.sml as text.
 */
#include "FolderCopy.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

// Stops at the first failure and leaves what was copied so far. QFile::copy does not overwrite, so
// an existing target file also gives false.
bool copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The rest keeps its leading slash, /a/x/y.jpg below /a giving /x/y.jpg, so from must not
        // end in a slash.
        const QString target = to + source.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

QByteArray folderDigest(const QString& folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(it.next());
    // The iterator promises no order, and the hash depends on it.
    names.sort();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& name : std::as_const(names)) {
        const QFileInfo info(name);
        // Full paths are hashed, so digests compare one folder over time, not a folder with its
        // copy.
        hash.addData(name.toUtf8());
        hash.addData(QByteArray::number(int(info.permissions())));
        hash.addData(QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
        QFile file(name);
        if (info.isFile() && file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
    }
    return hash.result();
}

QString readStartSml(const QString& folder)
{
    QFile file(folder + u"/start.sml");
    file.open(QIODevice::ReadOnly);
    QStringDecoder gbk("GB18030");
    return gbk.decode(file.readAll());
}

void writeStartSml(const QString& folder, const QString& text)
{
    QFile file(folder + u"/start.sml");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QStringEncoder gbk("GB18030");
    file.write(gbk.encode(text));
}
