/*
 * Lists and unpacks 7z archives through libarchive, which only walks forward here. Opening runs
 * over every header once and stores each entry's position in the walk as its location; a later
 * read starts a new session and counts headers until it is there again. Entries unpacked on the
 * way go into a bounded cache shared by all reads. The cache and the passes are guarded by one
 * lock, taken in readFile, so passTo and keep must be called with it held.
 */
#include "SevenZipArchiveReader.h"

#include "ArchiveLibrary.h"
#include "ImageStreams.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <locale.h>
#include <unistd.h>

namespace {

// 7z stores names in UTF-16, which libarchive turns into the thread's locale; the publication is opened before
// Qt sets the locale from the environment, and in the "C" locale a Chinese name is dropped. So every pass runs
// in UTF-8, whatever the reader's locale: stored names are then UTF-8 bytes.
class Utf8Names {
public:
    // Where the locale cannot be made, m_utf8 is null and the thread's own locale stays in force.
    Utf8Names() : m_utf8(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr)))
    {
        if (m_utf8)
            m_previous = uselocale(m_utf8);
    }
    ~Utf8Names()
    {
        // The previous locale goes back first, as a locale in use must not be freed. uselocale
        // acts on the calling thread, so the object must be destroyed on the thread that made it.
        if (m_utf8) {
            uselocale(m_previous);
            freelocale(m_utf8);
        }
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t m_utf8;
    locale_t m_previous = LC_GLOBAL_LOCALE;
};

// One pass of libarchive over the image's descriptor, by pread from its own position.
class SevenZipSession {
public:
    SevenZipSession(const ArchiveLibrary& library, const ImageFile& file) : m_library(library), m_file(file)
    {
        m_archive = library.archive_read_new();
        if (!m_archive)
            return;
        // No other format is enabled, so a file of another kind is not accepted here.
        library.archive_read_support_format_7zip(m_archive);
        // The callbacks get this pointer back, and archive_read_open1 already reads through them:
        // all must be set before it, and the session must stay at its address, hence no copies.
        library.archive_read_set_callback_data(m_archive, this);
        library.archive_read_set_read_callback(m_archive, &SevenZipSession::readBlock);
        library.archive_read_set_seek_callback(m_archive, &SevenZipSession::seek);
        library.archive_read_set_skip_callback(m_archive, &SevenZipSession::skip);
        m_opened = library.archive_read_open1(m_archive) == ARCHIVE_OK;
    }
    ~SevenZipSession()
    {
        if (m_archive)
            m_library.archive_read_free(m_archive);
    }
    SevenZipSession(const SevenZipSession&) = delete;
    SevenZipSession& operator=(const SevenZipSession&) = delete;

    bool opened() const { return m_opened; }
    archive* handle() const { return m_archive; }
    // ARCHIVE_OK with an entry, ARCHIVE_EOF after the last, else a failure (warnings count as entries).
    int next(archive_entry** entry)
    {
        const int status = m_library.archive_read_next_header(m_archive, entry);
        return status == ARCHIVE_WARN ? ARCHIVE_OK : status;
    }
    // Why the last step failed: an archive whose headers or entries need a password says so.
    ImageProblem failure() const
    {
        // libarchive asks its format reader, which a failed open may not have.
        if (m_opened && m_library.archive_read_has_encrypted_entries(m_archive) > 0)
            return ImageProblem::Encrypted;
        // The first letters are left off so that "Encrypted" and "encrypted" both match. A missing
        // text makes an empty array and counts as damage.
        const QByteArray text(m_library.archive_error_string(m_archive));
        return text.contains("ncrypt") || text.contains("assphrase") ? ImageProblem::Encrypted : ImageProblem::Damaged;
    }
    QString errorText() const { return QString::fromLocal8Bit(m_library.archive_error_string(m_archive)); }

private:
    // Lends libarchive the session's own buffer, which holds until the next read overwrites it.
    // Returning 0 tells it the file has ended; an interrupted read is tried again, since it is no
    // failure.
    static la_ssize_t readBlock(archive*, void* data, const void** buffer)
    {
        auto* session = static_cast<SevenZipSession*>(data);
        for (;;) {
            const ssize_t got =
                ::pread(session->m_file.fd(), session->m_buffer, sizeof session->m_buffer, off_t(session->m_position));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return ARCHIVE_FATAL;
            session->m_position += got;
            *buffer = session->m_buffer;
            return got;
        }
    }
    static la_int64_t seek(archive*, void* data, la_int64_t offset, int whence)
    {
        auto* session = static_cast<SevenZipSession*>(data);
        // Anything but SEEK_SET and SEEK_CUR counts from the end: in a file of 1000 bytes, offset
        // -32 lands at 968. A target past the end is allowed, and the next read then returns 0.
        const qint64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? session->m_position : session->m_file.size();
        const qint64 target = base + offset;
        if (target < 0)
            return ARCHIVE_FATAL;
        session->m_position = target;
        return target;
    }
    static la_int64_t skip(archive*, void* data, la_int64_t request)
    {
        auto* session = static_cast<SevenZipSession*>(data);
        // libarchive goes by the count returned, so only bytes that exist are skipped: at 900 of
        // 1000, a request for 500 gives 100. A position already past the end leaves 0.
        const qint64 left = std::max<qint64>(session->m_file.size() - session->m_position, 0);
        const qint64 skipped = std::min<qint64>(std::max<qint64>(request, 0), left);
        session->m_position += skipped;
        return skipped;
    }

    // Both are borrowed and must outlive the session.
    const ArchiveLibrary& m_library;
    const ImageFile& m_file;
    Utf8Names m_names; // made before the archive, dropped after it
    archive* m_archive = nullptr;
    bool m_opened = false;
    qint64 m_position = 0;
    char m_buffer[64 * 1024];
};

// The index must be the entry's place among all headers, since passTo finds the entry again by
// counting to it.
ImageEntry entryFrom(const ArchiveLibrary& library, archive_entry* header, quint64 index)
{
    ImageEntry entry;
    entry.location = index;
    // An unset or negative size becomes 0. Reading demands exactly this size later, so such an
    // entry reads well only when it is empty.
    entry.size =
        library.archive_entry_size_is_set(header) ? std::max<qint64>(library.archive_entry_size(header), 0) : 0;
    entry.encrypted = library.archive_entry_is_encrypted(header) != 0;
    switch (library.archive_entry_filetype(header)) {
    case AE_IFDIR:
        entry.kind = ImageEntry::Folder;
        break;
    case AE_IFLNK:
        entry.kind = ImageEntry::Link;
        if (const char* target = library.archive_entry_symlink(header))
            entry.linkTarget = QByteArray(target);
        break;
    default:
        // Any one execute bit is enough: 0755 counts as executable, 0644 does not.
        entry.executable = (library.archive_entry_perm(header) & 0111) != 0;
        break;
    }
    return entry;
}

} // namespace

OpenedImage SevenZipArchiveReader::open(ImageFile file)
{
    OpenedImage opened;
    const ArchiveLibrary* library = archiveLibrary();
    if (!library) {
        opened.problem = ImageProblem::Unsupported;
        return opened;
    }
    ArchiveTree tree;
    {
        // The session borrows file, so this block ends it before file is moved into the reader.
        SevenZipSession session(*library, file);
        if (!session.handle()) {
            opened.problem = ImageProblem::ReadError;
            return opened;
        }
        archive_entry* header = nullptr;
        int status = session.opened() ? ARCHIVE_OK : ARCHIVE_FATAL;
        // The index also rises for headers left out of the tree; otherwise locations would not
        // match the count in passTo.
        for (quint64 index = 0; status == ARCHIVE_OK; ++index) {
            status = session.next(&header);
            const char* name = status == ARCHIVE_OK ? library->archive_entry_pathname(header) : nullptr;
            if (name) {
                const unsigned type = library->archive_entry_filetype(header);
                if (type == AE_IFREG || type == AE_IFDIR || type == AE_IFLNK)
                    tree.add(QByteArray(name), entryFrom(*library, header, index));
            }
        }
        // Only a walk that reached the end counts. An archive that fails half way gives no reader,
        // and the entries found so far are dropped.
        if (status != ARCHIVE_EOF) {
            opened.problem = session.failure();
            opened.detail = session.errorText();
            return opened;
        }
    }
    opened.reader.reset(new SevenZipArchiveReader(std::move(file), std::move(tree)));
    return opened;
}

SevenZipArchiveReader::SevenZipArchiveReader(ImageFile file, ArchiveTree tree)
    : m_file(std::move(file)), m_tree(std::move(tree))
{
}

QString SevenZipArchiveReader::kindName() const
{
    return QCoreApplication::translate("ImageReader", "7z archive");
}

ImageListing SevenZipArchiveReader::listFolder(const QByteArray& storedFolder, const ImageEntry* folder) const
{
    Q_UNUSED(folder);
    return m_tree.listing(storedFolder);
}

namespace {

// The entry the session is at, whole: nothing when it does not unpack to exactly size bytes.
std::optional<QByteArray> readEntryData(const ArchiveLibrary& library, SevenZipSession& session, qint64 size)
{
    // One byte more than declared tells an entry that unpacks to more than it claims.
    QByteArray bytes(size + 1, Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes.size()) {
        const la_ssize_t got =
            library.archive_read_data(session.handle(), bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        done += got;
    }
    // With 10 bytes declared the buffer holds 11: an entry of 10 ends by itself, a longer one
    // fills all 11, a shorter one stops early. Only the first passes.
    if (done != size)
        return std::nullopt;
    bytes.truncate(done);
    return bytes;
}

} // namespace

QByteArray SevenZipArchiveReader::readFile(const ImageEntry& file, qint64 maxBytes, ImageProblem* problem) const
{
    Q_UNUSED(maxBytes);
    const QMutexLocker lock(&m_passLock);
    // Looked up under the lock, so a reader that waited finds what the pass before it kept.
    if (const auto kept = m_kept.constFind(file.location); kept != m_kept.cend())
        return *kept;
    // Held apart from the caller's problem, so a first pass that fails leaves no trace when the
    // second succeeds. The caller's value is not reset and must be None on entry.
    ImageProblem first = ImageProblem::None;
    QByteArray bytes = passTo(file, true, &first);
    // An entry on the way that does not unpack may leave the pass unable to go on, where skipping it would not.
    if (first != ImageProblem::None)
        bytes = passTo(file, false, problem);
    // The requested entry may push older ones out; those merely met on the way may not.
    if (*problem == ImageProblem::None && bytes.size() <= KeptEntryBytes)
        keep(file.location, bytes, true);
    return bytes;
}

QByteArray SevenZipArchiveReader::passTo(const ImageEntry& file, bool keepPassed, ImageProblem* problem) const
{
    const ArchiveLibrary* library = archiveLibrary();
    SevenZipSession session(*library, m_file);
    archive_entry* header = nullptr;
    int status = session.opened() ? ARCHIVE_OK : ARCHIVE_FATAL;
    // For location 3 this reads headers 0 to 3 and leaves with the session standing at entry 3,
    // its data not yet read. An archive that ends sooner leaves ARCHIVE_EOF and is reported as a
    // failure below.
    for (quint64 index = 0; status == ARCHIVE_OK && index <= file.location; ++index) {
        status = session.next(&header);
        if (status != ARCHIVE_OK || index == file.location || !keepPassed || m_kept.contains(index))
            continue;
        const bool small =
            library->archive_entry_filetype(header) == AE_IFREG && library->archive_entry_size_is_set(header) &&
            library->archive_entry_size(header) <= KeptEntryBytes && !library->archive_entry_is_encrypted(header);
        // Tested before unpacking, as keep would turn the bytes away: with 31.5 MiB kept, an entry
        // of 600 KiB is passed by.
        if (!small || m_keptBytes + library->archive_entry_size(header) > KeptBytes)
            continue;
        const std::optional<QByteArray> passed = readEntryData(*library, session, library->archive_entry_size(header));
        // Gives up the whole pass; readFile then runs one that leaves such entries packed.
        if (!passed) {
            *problem = ImageProblem::Damaged;
            return {};
        }
        keep(index, *passed, false);
    }
    if (status != ARCHIVE_OK) {
        *problem = session.failure();
        return {};
    }
    const std::optional<QByteArray> bytes = readEntryData(*library, session, file.size);
    if (!bytes) {
        // A failure of the library's own says more (a password) than a wrong size does.
        const ImageProblem failure = session.failure();
        *problem = failure == ImageProblem::Encrypted ? failure : ImageProblem::Damaged;
        return {};
    }
    return *bytes;
}

void SevenZipArchiveReader::keep(quint64 index, const QByteArray& bytes, bool makeRoom) const
{
    // A second insert would list the index twice and count its bytes twice. The hash, the order
    // and the byte total must change together.
    if (m_kept.contains(index))
        return;
    // Drops by age of keeping, not by last use, as reading a kept entry does not move it. With
    // 31.75 MiB kept and 1 MiB coming, the oldest go until at most 31 MiB remain.
    while (makeRoom && !m_keptOrder.isEmpty() && m_keptBytes + bytes.size() > KeptBytes)
        m_keptBytes -= m_kept.take(m_keptOrder.takeFirst()).size();
    if (m_keptBytes + bytes.size() > KeptBytes)
        return;
    m_kept.insert(index, bytes);
    m_keptOrder.append(index);
    m_keptBytes += bytes.size();
}

std::unique_ptr<ResourceStream> SevenZipArchiveReader::streamFile(const ImageEntry& file, ImageProblem* problem) const
{
    // Checked on the declared size, before anything is allocated or unpacked.
    if (file.size > MaxStreamBytes) {
        *problem = ImageProblem::TooLarge;
        return nullptr;
    }
    QByteArray bytes = readFile(file, file.size, problem);
    return *problem == ImageProblem::None ? std::make_unique<MemoryStream>(std::move(bytes)) : nullptr;
}
