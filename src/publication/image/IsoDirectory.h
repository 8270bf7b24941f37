#pragma once

#include "ImageReader.h"

#include <cdio/ds.h>
#include <cdio/types.h>

#include <functional>

// What libiso9660 gives for one folder, as index entries: plain names lose their version (";1"), entries that
// reach past the image or folders too large to list are marked, the list is freed. Call under CdioLock.
ImageListing isoListing(CdioList_t* list, qint64 imageBlocks);

// Reads one 2048-byte block of the image's ISO 9660 file system.
using IsoBlockReader = std::function<bool(lsn_t block, char* out)>;

// Whether the volume descriptors name a root folder (the primary's, and a Joliet one's) that lies inside the
// image and is small enough to list: libcdio allocates a folder's claimed size before reading it.
bool isoRootsFit(const IsoBlockReader& readBlock, qint64 imageBlocks);

// What the ISO 9660 readers share: folders listed through libiso9660 by its own names of each component.
class IsoTreeReader : public ImageReader {
protected:
    explicit IsoTreeReader(qint64 imageBlocks) : m_imageBlocks(imageBlocks) {}
    ImageListing listFolder(const QByteArray& storedFolder, const ImageEntry* folder) const final;
    // libiso9660's listing of a folder by its path ("/" for the top); called under CdioLock.
    virtual CdioList_t* readDirectory(const char* innerPath) const = 0;

private:
    QByteArray innerFolderPath(const QByteArray& storedFolder) const;

    qint64 m_imageBlocks;
};
