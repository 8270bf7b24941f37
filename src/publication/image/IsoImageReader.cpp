/*
 * Opens an ISO 9660 image and serves its files from their single contiguous extent. open() checks
 * the root folders with plain reads first, and only then lets libiso9660 open the file under
 * CdioLock. The library handle serves folder listings, while file data bypasses both the library
 * and its lock.
 */
#include "IsoImageReader.h"

#include "CdioLock.h"
#include "ImageStreams.h"
#include "IsoDirectory.h"

#include <cdio/iso9660.h>

#include <QCoreApplication>

namespace {

qint64 imageBlocks(const ImageFile& file)
{
    // Rounds down: 5000 bytes hold 2 whole blocks, and the remainder does not count.
    return file.size() / ISO_BLOCKSIZE;
}

} // namespace

OpenedImage IsoImageReader::open(ImageFile file)
{
    OpenedImage opened;
    const qint64 blocks = imageBlocks(file);
    const int fd = file.fd();
    const bool rootsFit = isoRootsFit(
        [fd, blocks](lsn_t block, char* out) {
            return block < blocks && preadFully(fd, qint64(block) * ISO_BLOCKSIZE, out, ISO_BLOCKSIZE);
        },
        blocks);
    if (!rootsFit) {
        opened.problem = ImageProblem::Damaged;
        return opened;
    }
    CdioLock lock;
    iso9660_t* iso = iso9660_open_ext(file.descriptorPath().constData(), ISO_EXTENSION_ALL);
    // A failed assertion counts as damage even when a handle came back; that handle is closed
    // while the lock is still held.
    if (!iso || lock.assertionFailed()) {
        if (iso)
            iso9660_close(iso);
        opened.problem = ImageProblem::Damaged;
        lock.tellStandardError();
        return opened;
    }
    const bool joliet = iso9660_ifs_get_joliet_level(iso) > 0;
    opened.reader.reset(new IsoImageReader(std::move(file), iso, joliet));
    return opened;
}

// The base class is initialised first, so the size is read from file before it is moved into
// m_file.
IsoImageReader::IsoImageReader(ImageFile file, iso9660_t* iso, bool jolietNames)
    : IsoTreeReader(imageBlocks(file), jolietNames), m_file(std::make_shared<const ImageFile>(std::move(file))),
      m_iso(iso)
{
}

IsoImageReader::~IsoImageReader()
{
    // Closing is a libcdio call too, so a reader must not be destroyed by a thread that already
    // holds a CdioLock.
    CdioLock lock;
    iso9660_close(m_iso);
}

QString IsoImageReader::kindName() const
{
    return QCoreApplication::translate("ImageReader", "ISO 9660 image");
}

CdioList_t* IsoImageReader::readDirectory(const char* innerPath) const
{
    return iso9660_ifs_readdir(m_iso, innerPath);
}

bool IsoImageReader::readBlocks(lsn_t first, qint64 count, char* out) const
{
    return preadFully(m_file->fd(), qint64(first) * ISO_BLOCKSIZE, out, count * ISO_BLOCKSIZE);
}

QByteArray IsoImageReader::readFile(const ImageEntry& file, qint64 maxBytes, ImageProblem* problem) const
{
    // read() has already refused a file larger than maxBytes, and checkedFile() one that reaches
    // past the image.
    Q_UNUSED(maxBytes);
    QByteArray bytes(file.size, Qt::Uninitialized);
    if (!preadFully(m_file->fd(), qint64(file.location) * ISO_BLOCKSIZE, bytes.data(), file.size)) {
        *problem = ImageProblem::ReadError;
        return {};
    }
    return bytes;
}

std::unique_ptr<ResourceStream> IsoImageReader::streamFile(const ImageEntry& file, ImageProblem* problem) const
{
    Q_UNUSED(problem);
    // The stream shares ownership of the image file, so it may outlive this reader.
    return std::make_unique<FileRangeStream>(m_file, qint64(file.location) * ISO_BLOCKSIZE, file.size);
}
