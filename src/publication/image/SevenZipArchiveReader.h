#pragma once

#include "ArchiveTree.h"
#include "ImageFile.h"
#include "ImageReader.h"

// A 7z archive through libarchive: one pass over the headers at open makes the folders; reading an entry
// opens the archive again and skips to it (solid archives unpack what lies before it). Streams hold the
// whole entry in memory.
class SevenZipArchiveReader final : public ImageReader {
public:
    static constexpr qint64 MaxStreamBytes = 64 * 1024 * 1024;

    static OpenedImage open(ImageFile file);
    QString kindName() const override;

protected:
    ImageListing listFolder(const QByteArray& storedFolder, const ImageEntry* folder) const override;
    QByteArray readFile(const ImageEntry& file, qint64 maxBytes, ImageProblem* problem) const override;
    std::unique_ptr<ResourceStream> streamFile(const ImageEntry& file, ImageProblem* problem) const override;

private:
    SevenZipArchiveReader(ImageFile file, ArchiveTree tree);

    ImageFile m_file;
    ArchiveTree m_tree;
};
