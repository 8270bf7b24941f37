/*
 * Lists and reads zip archives through libzip. Opening records every named entry with its libzip
 * index as location, and reads go straight to that index. The handle and its lock live in a shared
 * Archive, which the reader and each entry stream hold, so a stream may outlive its reader. Any
 * libzip call on an archive that may already be shared takes the lock first.
 */
#include "ZipArchiveReader.h"

#include "ImageStreams.h"
#include "ZipNameFlags.h"

#include <zip.h>

#include <QCoreApplication>
#include <QMutexLocker>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Codes not listed here, such as those for broken structure or data, count as damage.
ImageProblem problemOf(int zipError)
{
    switch (zipError) {
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP:
        return ImageProblem::Encrypted;
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return ImageProblem::ReadError;
    default:
        return ImageProblem::Damaged;
    }
}

// One entry's data read forward, started again from the beginning for a seek back. Never zip_fseek: libzip
// 1.7.3 crashes in it on a stored entry whose sizes disagree.
class ZipEntryStream final : public ResourceStream {
public:
    ZipEntryStream(std::shared_ptr<ZipArchiveReader::Archive> archive, const ImageEntry& entry)
        : m_archive(std::move(archive)), m_index(entry.location), m_size(entry.size)
    {
    }
    ~ZipEntryStream() override
    {
        // Closing touches the shared archive, so it needs the lock. The locker goes before the
        // members do, so the mutex is released before this stream can drop the last hold on the
        // Archive.
        QMutexLocker locker(&m_archive->lock);
        if (m_file)
            zip_fclose(m_file);
    }
    qint64 size() const override { return m_size; }
    qint64 readAt(qint64 offset, void* out, qint64 length) override
    {
        if (offset < 0 || length < 0)
            return -1;
        if (offset >= m_size)
            return 0;
        // Cut to the declared size: at 90 of 100, a request for 50 reads at most 10. Fewer bytes
        // than asked may come back.
        length = std::min(length, m_size - offset);
        QMutexLocker locker(&m_archive->lock);
        if (!reachLocked(offset))
            return -1;
        const zip_int64_t got = zip_fread(m_file, out, zip_uint64_t(length));
        if (got < 0)
            return -1;
        m_position += got;
        return got;
    }

private:
    // Needs the lock held. On success m_file is open and m_position equals offset; the first call
    // opens the entry, as the constructor does not.
    bool reachLocked(qint64 offset)
    {
        if (m_file && m_position == offset)
            return true;
        if (m_file && offset < m_position) {
            zip_fclose(m_file);
            m_file = nullptr;
        }
        if (!m_file) {
            m_file = zip_fopen_index(m_archive->zip, m_index, 0);
            m_position = 0;
            if (!m_file)
                return false;
        }
        char skipped[16384];
        // Moves forward by reading and dropping: from 0 to 40000 takes steps of 16384, 16384 and
        // 7232.
        while (m_position < offset) {
            const zip_int64_t got =
                zip_fread(m_file, skipped, zip_uint64_t(std::min<qint64>(sizeof skipped, offset - m_position)));
            // A 0 here means the data ended before offset. It must fail, or the loop would never
            // finish.
            if (got <= 0)
                return false;
            m_position += got;
        }
        return true;
    }

    std::shared_ptr<ZipArchiveReader::Archive> m_archive;
    zip_uint64_t m_index;
    qint64 m_size;
    zip_file_t* m_file = nullptr;
    qint64 m_position = 0;
};

// The archive read as though the UTF-8 mark of its names that are not UTF-8 were not there; null where that
// is not what made it inconsistent.
zip_t* openWithoutFalseUtf8(const ImageFile& file)
{
    QList<qint64> flags = falseUtf8Flags(file.fd(), file.size());
    if (flags.isEmpty())
        return nullptr;
    zip_source_t* source = sourceWithoutFalseUtf8(file.fd(), file.size(), std::move(flags));
    if (!source)
        return nullptr;
    zip_error_t error;
    zip_error_init(&error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    // An opened archive owns the source; after a failure it is still ours to free.
    if (!zip)
        zip_source_free(source);
    return zip;
}

} // namespace

ZipArchiveReader::Archive::~Archive()
{
    // Closes without writing anything back.
    zip_discard(zip);
}

OpenedImage ZipArchiveReader::open(ImageFile file)
{
    OpenedImage opened;
    // libzip owns and closes the descriptor it is given.
    const int fd = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
    int error = 0;
    zip_t* zip = fd < 0 ? nullptr : zip_fdopen(fd, 0, &error);
    // After a failed zip_fdopen the duplicate still belongs to us.
    if (!zip && fd >= 0)
        ::close(fd);
    // If this attempt fails as well, error keeps the first failure's code, and that is what gets
    // reported.
    if (!zip && error == ZIP_ER_INCONS)
        zip = openWithoutFalseUtf8(file);
    if (!zip) {
        opened.problem = fd < 0 ? ImageProblem::ReadError : problemOf(error);
        zip_error_t text;
        zip_error_init_with_code(&text, error);
        opened.detail = QString::fromLocal8Bit(zip_error_strerror(&text));
        zip_error_fini(&text);
        return opened;
    }
    opened.reader.reset(new ZipArchiveReader(std::make_shared<Archive>(zip)));
    return opened;
}

ZipArchiveReader::ZipArchiveReader(std::shared_ptr<Archive> archive) : m_archive(std::move(archive))
{
    // Runs without the lock, as nobody else can hold the archive yet.
    addEntries();
}

ZipArchiveReader::~ZipArchiveReader() = default;

QString ZipArchiveReader::kindName() const
{
    return QCoreApplication::translate("ImageReader", "zip archive");
}

void ZipArchiveReader::addEntries()
{
    zip_t* zip = m_archive->zip;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const QByteArray name(zip_get_name(zip, zip_uint64_t(index), ZIP_FL_ENC_RAW));
        zip_stat_t status;
        // Entries without a name or status are left out, but the others keep their libzip index.
        if (name.isEmpty() || zip_stat_index(zip, zip_uint64_t(index), ZIP_FL_ENC_RAW, &status) != 0)
            continue;
        ImageEntry entry;
        entry.location = quint64(index);
        entry.size = (status.valid & ZIP_STAT_SIZE) ? qint64(status.size) : 0;
        entry.encrypted = (status.valid & ZIP_STAT_ENCRYPTION_METHOD) && status.encryption_method != ZIP_EM_NONE;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(zip, zip_uint64_t(index), 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            // The upper 16 bits are the Unix mode, meaningful only for that system: 0x81ED0000
            // gives 0100755, an executable regular file.
            const mode_t mode = attributes >> 16;
            if (S_ISLNK(mode))
                entry.kind = ImageEntry::Link;
            entry.executable = entry.kind == ImageEntry::File && (mode & 0111) != 0;
        }
        m_tree.add(name, entry);
    }
}

ImageListing ZipArchiveReader::listFolder(const QByteArray& storedFolder, const ImageEntry* folder) const
{
    Q_UNUSED(folder);
    return m_tree.listing(storedFolder);
}

QByteArray ZipArchiveReader::readFile(const ImageEntry& file, qint64 maxBytes, ImageProblem* problem) const
{
    Q_UNUSED(maxBytes);
    // Held from opening to closing the entry, so no stream's call falls in between.
    QMutexLocker locker(&m_archive->lock);
    zip_file_t* opened = zip_fopen_index(m_archive->zip, file.location, 0);
    if (!opened) {
        *problem = problemOf(zip_error_code_zip(zip_get_error(m_archive->zip)));
        return {};
    }
    // One byte more than declared tells an entry that unpacks to more than it claims.
    QByteArray bytes(file.size + 1, Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes.size()) {
        const zip_int64_t got = zip_fread(opened, bytes.data() + done, zip_uint64_t(bytes.size() - done));
        if (got < 0) {
            *problem = problemOf(zip_error_code_zip(zip_file_get_error(opened)));
            break;
        }
        if (got == 0)
            break;
        done += got;
    }
    zip_fclose(opened);
    // The problem must be None on entry, since it is only ever set here. A read error is not
    // overwritten by the size mismatch it causes.
    if (*problem == ImageProblem::None && done != file.size)
        *problem = ImageProblem::Damaged;
    if (*problem != ImageProblem::None)
        return {};
    bytes.truncate(done);
    return bytes;
}

std::unique_ptr<ResourceStream> ZipArchiveReader::streamFile(const ImageEntry& file, ImageProblem* problem) const
{
    // 10 MiB is unpacked into memory and 100 MiB is streamed, compressed or not. 300 MiB is
    // streamed only when stored, since going back then costs no inflating.
    if (file.size > MaxCompressedStreamBytes) {
        QMutexLocker locker(&m_archive->lock);
        zip_stat_t status;
        if (zip_stat_index(m_archive->zip, file.location, 0, &status) != 0 || !(status.valid & ZIP_STAT_COMP_METHOD) ||
            status.comp_method != ZIP_CM_STORE) {
            *problem = ImageProblem::TooLarge;
            return nullptr;
        }
    }
    if (file.size <= MaxUnpackedStreamBytes) {
        // readFile takes the archive's lock itself, and a QMutex cannot be locked twice by one
        // thread, so it must be free here.
        QByteArray bytes = readFile(file, file.size, problem);
        return *problem == ImageProblem::None ? std::make_unique<MemoryStream>(std::move(bytes)) : nullptr;
    }
    return std::make_unique<ZipEntryStream>(m_archive, file);
}
