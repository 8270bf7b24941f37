#pragma once

#include "ArchiveTree.h"
#include "ImageFile.h"
#include "ImageReader.h"

#include <QHash>
#include <QList>
#include <QMutex>

// A 7z archive through libarchive: one pass over the headers at open makes the folders; reading an entry
// opens the archive again and skips to it. In a solid archive (7-Zip's default) that unpacks every entry before
// it, so the small entries a pass unpacks on its way are kept: a publication's pictures and pages are read soon
// after one another, and each would otherwise unpack the archive up to itself. Streams hold the whole entry in
// memory.
class SevenZipArchiveReader final : public ImageReader {
public:
    static constexpr qint64 MaxStreamBytes = 64 * 1024 * 1024;
    // What is kept: entries up to KeptEntryBytes, at most KeptBytes in all.
    static constexpr qint64 KeptEntryBytes = 1024 * 1024;
    static constexpr qint64 KeptBytes = 32 * 1024 * 1024;

    static OpenedImage open(ImageFile file);
    QString kindName() const override;

protected:
    ImageListing listFolder(const QByteArray& storedFolder, const ImageEntry* folder) const override;
    QByteArray readFile(const ImageEntry& file, qint64 maxBytes, ImageProblem* problem) const override;
    std::unique_ptr<ResourceStream> streamFile(const ImageEntry& file, ImageProblem* problem) const override;

private:
    SevenZipArchiveReader(ImageFile file, ArchiveTree tree);
    // One pass from the archive's start to the entry; keeps what it unpacks on its way where keepPassed.
    QByteArray passTo(const ImageEntry& file, bool keepPassed, ImageProblem* problem) const;
    void keep(quint64 index, const QByteArray& bytes, bool makeRoom) const;

    ImageFile m_file;
    ArchiveTree m_tree;
    // Passes one at a time: a second reader waiting for the first mostly finds its entry kept.
    mutable QMutex m_passLock;
    mutable QHash<quint64, QByteArray> m_kept;
    mutable QList<quint64> m_keptOrder; // oldest first
    mutable qint64 m_keptBytes = 0;
};
