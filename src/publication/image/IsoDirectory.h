#pragma once

#include "ImageReader.h"

#include <cdio/ds.h>
#include <cdio/types.h>

#include <atomic>
#include <functional>

// What libiso9660 gives for one folder, as index entries: plain names lose their version (";1"), entries that
// reach past the image or folders too large to list are marked, the list is freed. Call under CdioLock.
ImageListing isoListing(CdioList_t* list, qint64 imageBlocks);

// Reads one 2048-byte block of the image's ISO 9660 file system.
using IsoBlockReader = std::function<bool(lsn_t block, char* out)>;

// Whether the volume descriptors name a root folder (the primary's, and a Joliet one's) that lies inside the
// image and is small enough to list: libcdio allocates a folder's claimed size before reading it.
bool isoRootsFit(const IsoBlockReader& readBlock, qint64 imageBlocks);

// Whether a folder's records (its extent as read from the image) keep inside their blocks, their names and
// their Rock Ridge fields inside the records, and continuations inside the image: libiso9660 2.1.0 trusts
// them and reads past its buffer otherwise.
bool isoRecordsSound(const QByteArray& records, qint64 imageBlocks);

// libiso9660 2.1.0 cuts a Joliet name's UTF-8 at the byte length of its UCS-2, so a name of five Chinese
// characters and ".bmp" comes out as "主目录底图.bm". The names are decoded again from the folder's own
// records (records: the folder's extent as read from the image).
void restoreJolietNames(ImageListing& listing, const QByteArray& records);

// What the ISO 9660 readers share: folders listed through libiso9660 by its own names of each component.
class IsoTreeReader : public ImageReader {
protected:
    IsoTreeReader(qint64 imageBlocks, bool jolietNames) : m_imageBlocks(imageBlocks), m_jolietNames(jolietNames) {}
    ImageListing listFolder(const QByteArray& storedFolder, const ImageEntry* folder) const final;
    // libiso9660's listing of a folder by its path ("/" for the top); called under CdioLock.
    virtual CdioList_t* readDirectory(const char* innerPath) const = 0;
    // Whole 2048-byte blocks of the file system; called under CdioLock.
    virtual bool readBlocks(lsn_t first, qint64 count, char* out) const = 0;

private:
    QByteArray innerFolderPath(const QByteArray& storedFolder) const;
    // Whether folder's extent is the top's or one of the folders it lies in: a loop, which a damaged or hostile
    // image can make of its records. Such a folder is Damaged, never listed.
    bool holdsItself(const QByteArray& storedFolder, const ImageEntry& folder) const;
    // A folder's whole extent; empty when it cannot be read. Under CdioLock.
    QByteArray readRecords(const ImageEntry& folder) const;

    qint64 m_imageBlocks;
    bool m_jolietNames;
    mutable std::atomic<quint64> m_topBlock = 0; // the top folder's extent, once it is listed
};
