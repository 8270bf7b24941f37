/*
 * Turns ISO 9660 folders into image listings, leaving the lookup to libiso9660 but checking the
 * raw records first. isoRootsFit() examines the root folders before an image is opened by the
 * library. After that, listFolder() takes a folder through a loop test, the record check, the
 * library's own listing and, for Joliet, the repair of cut names. The path and the loop test come
 * before CdioLock is taken, the rest happens under it. The top folder's block is shared between
 * calls, for the loop test.
 */
#include "IsoDirectory.h"

#include "CdioLock.h"

#include <cdio/iso9660.h>

#include <algorithm>

#include <sys/stat.h>

namespace {

constexpr qint64 BlockBytes = ISO_BLOCKSIZE;

quint32 littleEndian32(const char* bytes)
{
    // Plain char may be signed: 0x80 would then widen to 0xFFFFFF80 and spoil the higher bytes.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

// "START.SML;1" -> "START.SML", "README.;1" -> "README".
QByteArray withoutVersion(QByteArray name)
{
    const qsizetype semicolon = name.lastIndexOf(';');
    if (semicolon < 0)
        return name;
    // Only digits make a version, so "A;B" keeps its whole name.
    for (qsizetype i = semicolon + 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return name;
    }
    name.truncate(semicolon);
    if (name.endsWith('.') && name.size() > 1)
        name.chop(1);
    return name;
}

bool fitsImage(qint64 block, qint64 bytes, qint64 imageBlocks)
{
    // With 100 blocks, block 98 leaves room for 4096 bytes. Block 100 itself is accepted for an
    // empty file only. Testing the block first keeps the difference from going negative.
    return block >= 0 && block <= imageBlocks && bytes <= (imageBlocks - block) * BlockBytes;
}

} // namespace

ImageListing isoListing(CdioList_t* list, qint64 imageBlocks)
{
    ImageListing listing;
    if (!list) {
        listing.problem = ImageProblem::Damaged;
        return listing;
    }
    CdioListNode_t* node = nullptr;
    _CDIO_LIST_FOREACH(node, list)
    {
        const auto* status = static_cast<const iso9660_stat_t*>(_cdio_list_node_data(node));
        if (!status)
            continue;
        ImageEntry entry;
        entry.innerName = QByteArray(status->filename);
        const bool rockRidge = status->rr.b3_rock == yep;
        // innerName keeps the library's spelling, version included, because innerFolderPath()
        // builds the lookup path from it.
        entry.storedName = rockRidge ? entry.innerName : withoutVersion(entry.innerName);
        entry.location = quint64(status->lsn);
        entry.size = qint64(status->size);
        entry.kind = status->type == iso9660_stat_s::_STAT_DIR ? ImageEntry::Folder : ImageEntry::File;
        if (rockRidge) {
            const mode_t mode = status->rr.st_mode;
            if (S_ISLNK(mode)) {
                entry.kind = ImageEntry::Link;
                if (status->rr.psz_symlink && status->rr.i_symlink > 0)
                    entry.linkTarget = QByteArray(status->rr.psz_symlink);
            } else if (entry.kind == ImageEntry::File && !S_ISREG(mode)) {
                continue; // devices, FIFOs and sockets hold nothing to read
            }
            entry.executable = entry.kind == ImageEntry::File && (mode & 0111) != 0;
        }
        // A link's content is its target text, so its extent is not checked and it stays intact.
        if (entry.kind != ImageEntry::Link) {
            entry.intact = fitsImage(status->lsn, entry.size, imageBlocks) &&
                           (entry.kind != ImageEntry::Folder || entry.size <= ImageReader::MaxFolderBytes);
        }
        listing.entries.append(entry);
    }
    // The entries hold copies of the names and targets, so nothing in the listing points into the
    // freed list.
    iso9660_filelist_free(list);
    return listing;
}

bool isoRecordsSound(const QByteArray& records, qint64 imageBlocks)
{
    const auto byte = [&records](qsizetype at) { return int(quint8(records[at])); };
    for (qsizetype at = 0; at < records.size();) {
        const int length = byte(at);
        if (length == 0) {
            // A zero length means the rest of the block is padding: from 2000 the walk goes on at
            // 2048.
            at = (at / BlockBytes + 1) * BlockBytes;
            continue;
        }
        // A record has 33 fixed bytes and at least one of name. One of 34 bytes at 2040 would
        // cross the block end at 2048 and is refused.
        if (length < 34 || at % BlockBytes + length > BlockBytes || at + length > records.size())
            return false;
        const int nameLength = byte(at + 32);
        if (33 + nameLength > length)
            return false;
        // The system use area: a pad byte after a name of even length, then fields of signature, length,
        // version and data.
        const qsizetype end = at + length;
        // With a name of 4 bytes the fields start at 33 + 4 + 1 = 38, with 5 bytes also at 38,
        // without a pad. The loop condition keeps a field's four header bytes inside the record.
        for (qsizetype field = at + 33 + nameLength + (nameLength % 2 == 0); field + 4 <= end;) {
            const int fieldLength = byte(field + 2);
            if (fieldLength == 0)
                break; // padding to the record's end
            // A field shorter than its own header is refused, so each step moves forward by at
            // least 4.
            if (fieldLength < 4 || field + fieldLength > end)
                return false;
            if (records[field] == 'C' && records[field + 1] == 'E') {
                if (fieldLength < 28)
                    return false;
                // The three numbers are stored in both byte orders, 8 bytes each, hence 4 + 3 * 8
                // = 28; the little-endian halves are read. Held as qint64, offset and size cannot
                // wrap when added.
                const qint64 block = littleEndian32(records.constData() + field + 4);
                const qint64 offset = littleEndian32(records.constData() + field + 12);
                const qint64 size = littleEndian32(records.constData() + field + 20);
                if (block >= imageBlocks || offset + size > BlockBytes)
                    return false;
            }
            field += fieldLength;
        }
        at = end;
    }
    return true;
}

void restoreJolietNames(ImageListing& listing, const QByteArray& records)
{
    struct Named {
        qint64 block;
        QByteArray name;
    };
    QList<Named> names;
    for (qsizetype at = 0; at < records.size();) {
        const int length = quint8(records[at]);
        if (length == 0) { // records never cross a block: the rest of this one is padding
            at = (at / BlockBytes + 1) * BlockBytes;
            continue;
        }
        // The name's length is read only when the fixed part lies inside the buffer; otherwise the
        // test below ends the walk, and the names found so far are still used.
        const int nameLength = at + 33 <= records.size() ? quint8(records[at + 32]) : 0;
        if (length < 34 || at + length > records.size() || 33 + nameLength > length)
            break;
        // UCS-2 takes two bytes a character, so an odd last byte is dropped.
        const QByteArray ucs2 = records.mid(at + 33, nameLength & ~1);
        QString name(ucs2.size() / 2, Qt::Uninitialized);
        // The high byte comes first: 4E 3B gives U+4E3B.
        for (qsizetype i = 0; i < name.size(); ++i)
            name[i] = QChar(char16_t(quint8(ucs2[2 * i]) << 8 | quint8(ucs2[2 * i + 1])));
        // "." and ".." are stored as a single byte, 0 or 1.
        if (nameLength > 1) // not "." or ".."
            names.append({qint64(littleEndian32(records.constData() + at + 2)), withoutVersion(name.toUtf8())});
        at += length;
    }
    qsizetype next = 0;
    for (ImageEntry& entry : listing.entries) {
        // The search resumes after the last match, so it relies on both lists being in the same
        // order. The block alone does not settle it, so the cut name must also be a prefix of the
        // full one; this is compared in bytes, so a cut in the middle of a character still
        // matches. An entry without a match keeps its name.
        for (qsizetype i = next; i < names.size(); ++i) {
            if (names[i].block == qint64(entry.location) && names[i].name.startsWith(entry.storedName)) {
                entry.storedName = names[i].name;
                next = i + 1;
                break;
            }
        }
    }
}

bool isoRootsFit(const IsoBlockReader& readBlock, qint64 imageBlocks)
{
    bool primary = false;
    char block[BlockBytes];
    // Descriptors start at block 16 and end with a terminator; a real disc has a handful.
    for (lsn_t number = ISO_PVD_SECTOR; number < ISO_PVD_SECTOR + 32; ++number) {
        if (!readBlock(number, block))
            return false;
        const auto type = static_cast<unsigned char>(block[0]);
        if (QByteArray(block + 1, 5) != "CD001")
            return false;
        if (type == ISO_VD_END)
            break;
        // Other descriptors, such as boot records, name no root folder.
        if (type != ISO_VD_PRIMARY && type != ISO_VD_SUPPLEMENTARY)
            continue;
        // The root folder's record sits at byte 156: its extent at +2, its size at +10, both-endian.
        const qint64 extent = littleEndian32(block + 158);
        const qint64 size = littleEndian32(block + 166);
        // This comes before the allocation below, which is sized by the image's own claim.
        if (!fitsImage(extent, size, imageBlocks) || size > ImageReader::MaxFolderBytes)
            return false;
        // Rounded up to whole blocks: 2049 bytes become 4096. fitsImage() counts in whole blocks,
        // so the rounded size lies inside the image too.
        QByteArray records((size + BlockBytes - 1) / BlockBytes * BlockBytes, Qt::Uninitialized);
        for (qint64 i = 0; i * BlockBytes < records.size(); ++i) {
            if (!readBlock(lsn_t(extent + i), records.data() + i * BlockBytes))
                return false;
        }
        if (!isoRecordsSound(records, imageBlocks))
            return false;
        primary = primary || type == ISO_VD_PRIMARY;
    }
    // A supplementary descriptor alone is not enough.
    return primary;
}

QByteArray IsoTreeReader::innerFolderPath(const QByteArray& storedFolder) const
{
    QByteArray inner = "/";
    QByteArray stored;
    for (const QByteArray& name : storedFolder.split('/')) {
        stored = stored.isEmpty() ? name : stored + '/' + name;
        // Each component is looked up by its stored path so far: for "a/b" the entries "a" and
        // "a/b" give their inner names, joined as "/", "a", "/", "b", "/".
        inner += entry(stored).innerName + '/';
    }
    return inner;
}

bool IsoTreeReader::holdsItself(const QByteArray& storedFolder, const ImageEntry& folder) const
{
    if (folder.location == m_topBlock.load())
        return true;
    // For "a/b/c" this compares with "a" and "a/b", leaving out the folder itself. Without the
    // test a folder that contains itself could be descended into forever.
    for (qsizetype slash = storedFolder.indexOf('/'); slash >= 0; slash = storedFolder.indexOf('/', slash + 1)) {
        if (entry(storedFolder.left(slash)).location == folder.location)
            return true;
    }
    return false;
}

ImageListing IsoTreeReader::listFolder(const QByteArray& storedFolder, const ImageEntry* folder) const
{
    if (folder && holdsItself(storedFolder, *folder)) {
        ImageListing looped;
        looped.problem = ImageProblem::Damaged;
        return looped;
    }
    // This must precede the lock: entry() may list a parent, which takes CdioLock in a nested
    // listFolder(), and the mutex behind it is not recursive.
    const QByteArray inner = folder ? innerFolderPath(storedFolder) : QByteArray("/");
    CdioLock lock;
    QByteArray records;
    if (folder) {
        records = readRecords(*folder);
        // The records are checked before libiso9660 parses the same extent. The top is not checked
        // here, since isoRootsFit() reads its records when the image is opened.
        if (records.isEmpty() || !isoRecordsSound(records, m_imageBlocks)) {
            ImageListing damaged;
            damaged.problem = ImageProblem::Damaged;
            return damaged;
        }
    }
    ImageListing listing = isoListing(readDirectory(inner.constData()), m_imageBlocks);
    const auto self = std::find_if(listing.entries.cbegin(), listing.entries.cend(),
                                   [](const ImageEntry& entry) { return entry.innerName == "."; });
    if (listing.problem != ImageProblem::None || self == listing.entries.cend())
        return listing;
    // The top has no entry in a parent folder, so its block is learnt from its "." record.
    if (!folder)
        m_topBlock = self->location;
    // libiso9660 looks the folder up by name again: it must have found the one listed before.
    if (folder && self->location != folder->location) {
        listing.problem = ImageProblem::Damaged;
        return listing;
    }
    if (m_jolietNames) {
        // For other folders the records were already read for the check above.
        if (!folder)
            records = readRecords(*self);
        restoreJolietNames(listing, records);
    }
    return listing;
}

QByteArray IsoTreeReader::readRecords(const ImageEntry& folder) const
{
    // An entry marked as not intact may claim a huge size, so it is turned away before memory is
    // allocated for it.
    if (!folder.intact || folder.size <= 0)
        return {};
    QByteArray records((folder.size + BlockBytes - 1) / BlockBytes * BlockBytes, Qt::Uninitialized);
    if (!readBlocks(lsn_t(folder.location), records.size() / BlockBytes, records.data()))
        return {};
    return records;
}
