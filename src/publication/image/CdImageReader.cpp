/*
 * Opens a cue sheet or a Nero image through libcdio and serves its ISO 9660 tree. open() checks
 * what it can before libcdio sees the image, then tests the roots and the superblock, and only
 * then builds a reader. Listing and block reads use the reader's one libcdio handle, while file
 * contents go through CdFileStream, which shares that handle. Calls into libcdio belong under
 * CdioLock, which the stream takes for each read.
 */
#include "CdImageReader.h"

#include "CdioLock.h"
#include "ImageStreams.h"
#include "IsoDirectory.h"
#include "NeroLayout.h"

#include <cdio/cdio.h>
#include <cdio/iso9660.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 BlockBytes = ISO_BLOCKSIZE;
// A cue sheet is a few lines per track.
constexpr qint64 MaxCueBytes = 64 * 1024;

// Reads whole blocks from the disc's data track; under CdioLock.
bool readDataBlocks(CdIo_t* cdio, lsn_t first, quint32 count, char* out)
{
    return cdio_read_data_sectors(cdio, out, first, ISO_BLOCKSIZE, count) == DRIVER_OP_SUCCESS;
}

// The files a cue sheet names that do not exist beside it: libcdio would only log that it failed.
QByteArray missingCueFile(const ImageFile& cue)
{
    QByteArray sheet(std::min(cue.size(), MaxCueBytes), Qt::Uninitialized);
    // An unreadable sheet names no missing file; open() then leaves the verdict to libcdio.
    if (!preadFully(cue.fd(), 0, sheet.data(), sheet.size()))
        return {};
    const qsizetype slash = cue.path().lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : cue.path().left(slash);
    for (QByteArray line : sheet.split('\n')) {
        line = line.trimmed();
        if (!line.toUpper().startsWith("FILE "))
            continue;
        QByteArray name = line.mid(5).trimmed();
        // Quotes keep blanks in a name: FILE "track 01.bin" BINARY gives track 01.bin, while an
        // unquoted name ends at its first blank.
        if (name.startsWith('"'))
            name = name.mid(1, name.indexOf('"', 1) - 1);
        else
            name = name.left(name.indexOf(' '));
        struct stat status {};
        const QByteArray path = name.startsWith('/') ? name : folder + '/' + name;
        if (name.isEmpty() || ::stat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
            return name;
    }
    return {};
}

// A stream over a file's blocks, read through libcdio a block run at a time.
class CdFileStream final : public ResourceStream {
public:
    CdFileStream(std::shared_ptr<CdIo_t> cdio, lsn_t first, qint64 size)
        : m_cdio(std::move(cdio)), m_first(first), m_size(size)
    {
    }
    qint64 size() const override { return m_size; }
    qint64 readAt(qint64 offset, void* out, qint64 length) override
    {
        if (offset < 0 || length < 0)
            return -1;
        if (offset >= m_size)
            return 0;
        // Cut to the end of the file and to 32 blocks counted from the block that holds offset.
        // With 2048-byte blocks, offset 3000 lies 952 bytes into block 1, so at most 65536 - 952 =
        // 64584 bytes are given; the next read then starts at 67584, exactly on block 33. Callers
        // must expect such short reads.
        length = std::min({length, m_size - offset, RunBlocks * BlockBytes - offset % BlockBytes});
        const qint64 firstBlock = offset / BlockBytes;
        const qint64 blocks = (offset % BlockBytes + length + BlockBytes - 1) / BlockBytes;
        // libcdio reads whole blocks only, so they land in a buffer of their own and the wanted
        // part is copied out of it. The lock is held for the disc read alone.
        QByteArray run(blocks * BlockBytes, Qt::Uninitialized);
        {
            CdioLock lock;
            if (!readDataBlocks(m_cdio.get(), lsn_t(m_first + firstBlock), quint32(blocks), run.data()))
                return -1;
        }
        std::copy_n(run.constData() + offset % BlockBytes, length, static_cast<char*>(out));
        return length;
    }

private:
    static constexpr qint64 RunBlocks = 32;
    std::shared_ptr<CdIo_t> m_cdio;
    lsn_t m_first;
    qint64 m_size;
};

} // namespace

OpenedImage CdImageReader::open(ImageFile file)
{
    OpenedImage opened;
    // Compared in lower case, so "DISC.CUE" counts too. Any other name is opened as a Nero image.
    const bool cue = file.path().toLower().endsWith(".cue");
    if (cue) {
        const QByteArray missing = missingCueFile(file);
        if (!missing.isEmpty()) {
            opened.problem = ImageProblem::NotFound;
            opened.detail = QString::fromLocal8Bit(missing);
            return opened;
        }
    }
    if (!cue && !neroLayoutHolds(file)) {
        opened.problem = ImageProblem::Damaged;
        opened.detail = QCoreApplication::translate("ImageReader", "its Nero footer does not hold together");
        return opened;
    }
    std::shared_ptr<CdIo_t> shared; // released after the lock: its deleter takes it
    CdioLock lock;
    // The cue's own path, as it names its .bin relative to itself; the .nrg by its descriptor.
    CdIo_t* cdio = cue ? cdio_open_cue(file.path().constData()) : cdio_open_nrg(file.descriptorPath().constData());
    // A handle can come back although an assertion failed inside libcdio; it is not used then. It
    // is destroyed directly, as this function already holds the lock.
    if (!cdio || lock.assertionFailed()) {
        if (cdio)
            cdio_destroy(cdio);
        opened.problem = ImageProblem::Damaged;
        lock.tellStandardError();
        return opened;
    }
    shared.reset(cdio, [](CdIo_t* handle) {
        CdioLock lock;
        cdio_destroy(handle);
    });
    const lsn_t lastBlock = cdio_get_disc_last_lsn(cdio);
    // Without a known end the disc counts as zero blocks. The same number goes on to the reader as
    // the size of its tree.
    const qint64 blocks = lastBlock == CDIO_INVALID_LSN ? 0 : qint64(lastBlock);
    const bool rootsFit =
        isoRootsFit([cdio](lsn_t block, char* out) { return readDataBlocks(cdio, block, 1, out); }, blocks);
    // The order matters: the superblock is read by libcdio only after the roots were found to fit
    // the disc. An assertion that failed during either step also refuses the image.
    if (!rootsFit || !iso9660_fs_read_superblock(cdio, ISO_EXTENSION_ALL) || lock.assertionFailed()) {
        opened.problem = ImageProblem::Damaged;
        lock.tellStandardError();
        return opened;
    }
    const bool joliet = cdio_get_joliet_level(cdio) > 0;
    opened.reader.reset(new CdImageReader(std::move(file), std::move(shared), blocks, joliet));
    return opened;
}

CdImageReader::CdImageReader(ImageFile file, std::shared_ptr<CdIo_t> cdio, qint64 blocks, bool jolietNames)
    : IsoTreeReader(blocks, jolietNames), m_file(std::move(file)), m_cdio(std::move(cdio))
{
}

QString CdImageReader::kindName() const
{
    return m_file.path().toLower().endsWith(".nrg") ? QCoreApplication::translate("ImageReader", "Nero disc image")
                                                    : QCoreApplication::translate("ImageReader", "CD image");
}

CdioList_t* CdImageReader::readDirectory(const char* innerPath) const
{
    return iso9660_fs_readdir(m_cdio.get(), innerPath);
}

bool CdImageReader::readBlocks(lsn_t first, qint64 count, char* out) const
{
    // Takes no lock here, unlike CdFileStream::readAt(): the caller has to hold CdioLock.
    return readDataBlocks(m_cdio.get(), first, quint32(count), out);
}

QByteArray CdImageReader::readFile(const ImageEntry& file, qint64 maxBytes, ImageProblem* problem) const
{
    Q_UNUSED(maxBytes);
    CdFileStream stream(m_cdio, lsn_t(file.location), file.size);
    QByteArray bytes(file.size, Qt::Uninitialized);
    // Each read gives at most 64 KiB, so a file of 150000 bytes takes three: 65536, 65536 and
    // 18928. A read that gives nothing before the end counts as an error, as the loop would never
    // finish otherwise.
    for (qint64 done = 0; done < file.size;) {
        const qint64 got = stream.readAt(done, bytes.data() + done, file.size - done);
        if (got <= 0) {
            *problem = ImageProblem::ReadError;
            return {};
        }
        done += got;
    }
    return bytes;
}

std::unique_ptr<ResourceStream> CdImageReader::streamFile(const ImageEntry& file, ImageProblem* problem) const
{
    Q_UNUSED(problem);
    // The stream holds its own share of the handle, so it can outlive this reader; the handle is
    // destroyed when the last holder goes.
    return std::make_unique<CdFileStream>(m_cdio, lsn_t(file.location), file.size);
}
