#pragma once

#include "ArchiveTree.h"
#include "ImageFile.h"
#include "ImageReader.h"

#include <QMutex>

typedef struct zip zip_t;

// A zip archive through libzip: the central directory is read once at open and every folder's listing made
// from it. Names are the stored bytes (GBK from old packers included); links are listed but never read.
class ZipArchiveReader final : public ImageReader {
public:
    // Entries up to this size are read whole for a stream (seeking is then free); larger ones stream forward
    // and start again from the beginning on a seek back.
    static constexpr qint64 MaxUnpackedStreamBytes = 16 * 1024 * 1024;
    // A compressed entry is inflated from its start again for every seek back: one far larger than any page's
    // music (a zip bomb named like an MP3) would hold the player for seconds at each. It is not streamed.
    static constexpr qint64 MaxCompressedStreamBytes = 256 * 1024 * 1024;

    static OpenedImage open(ImageFile file);
    ~ZipArchiveReader() override;
    QString kindName() const override;

    // One libzip call at a time per archive; the entry streams share it.
    struct Archive {
        explicit Archive(zip_t* opened) : zip(opened) {}
        ~Archive();
        QMutex lock;
        zip_t* zip;
    };

protected:
    ImageListing listFolder(const QByteArray& storedFolder, const ImageEntry* folder) const override;
    QByteArray readFile(const ImageEntry& file, qint64 maxBytes, ImageProblem* problem) const override;
    std::unique_ptr<ResourceStream> streamFile(const ImageEntry& file, ImageProblem* problem) const override;

private:
    explicit ZipArchiveReader(std::shared_ptr<Archive> archive);
    void addEntries();

    std::shared_ptr<Archive> m_archive;
    ArchiveTree m_tree;
};
