#include "NativeFile.h"
#include "PageText.h"

#include <QFileInfo>

#include "ArchiveLibrary.h"

#include <memory>

// Read through libarchive: Debian 12's libzip fails every 7-Zip AE-2 entry of 20 bytes or more on a CRC that
// AE-2 does not store, and skips the authentication code on compressed AE-2 entries.

namespace {

struct ArchiveFree {
    decltype(&::archive_read_free) free;
    void operator()(archive* reader) const { free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveFree>;

PageFileStatus failureOf(const ArchiveLibrary& la, archive* reader, archive_entry* entry, bool nothingRead)
{
    const QByteArray error(la.archive_error_string(reader));
    // The password check comes before the first byte; a failure after it is damage (or the one-in-65536 wrong
    // password that passes the AES check, caught by the authentication code at the end).
    if (la.archive_entry_is_encrypted(entry) && nothingRead) {
        if (error.contains("assphrase"))
            return PageFileStatus::WrongPassword;
        if (error.contains("not supported") || error.contains("nsupported"))
            return PageFileStatus::UnsupportedEncryption;
    }
    return PageFileStatus::Damaged;
}

// Reads to the end of the entry, where the AES authentication code or the CRC is checked, but never holds more
// than a page: a small file that inflates to far more is refused after the first MiB.
QByteArray readData(const ArchiveLibrary& la, archive* reader, archive_entry* entry, PageFileStatus& status)
{
    QByteArray bytes;
    auto chunk = std::make_unique<char[]>(64 * 1024);
    for (;;) {
        const la_ssize_t n = la.archive_read_data(reader, chunk.get(), 64 * 1024);
        if (n < 0) {
            status = failureOf(la, reader, entry, bytes.isEmpty());
            return {};
        }
        if (n == 0)
            break;
        if (bytes.size() + n > MaxPageTextBytes) {
            status = PageFileStatus::TooLarge;
            return {};
        }
        bytes.append(chunk.get(), n);
    }
    if (la.archive_entry_size_is_set(entry) && la.archive_entry_size(entry) != bytes.size()) {
        status = PageFileStatus::Damaged;
        return {};
    }
    status = PageFileStatus::Ok;
    return bytes;
}

// The first regular file; a warning (a name in another code page) does not matter, as names are not used.
archive_entry* firstFileEntry(const ArchiveLibrary& la, archive* reader, PageFileStatus& status)
{
    archive_entry* entry = nullptr;
    for (bool first = true;; first = false) {
        const int result = la.archive_read_next_header(reader, &entry);
        if (result == ARCHIVE_EOF) {
            status = PageFileStatus::NoEntry;
            return nullptr;
        }
        if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
            status = first ? PageFileStatus::NotAnArchive : PageFileStatus::Damaged;
            return nullptr;
        }
        if (la.archive_entry_filetype(entry) == AE_IFREG)
            return entry;
    }
}

} // namespace

QByteArray readPageEntryFromBytes(const QByteArray& zipBytes, const QString& password, PageFileStatus& status)
{
    if (zipBytes.size() > MaxPageFileBytes) {
        status = PageFileStatus::TooLarge;
        return {};
    }
    const ArchiveLibrary* library = archiveLibrary();
    if (!library) {
        status = PageFileStatus::NotAnArchive;
        return {};
    }
    const ArchiveLibrary& la = *library;
    // Only the central directory counts, as for every other ZIP reader: a file without one is no archive.
    const ArchiveReader reader(la.archive_read_new(), ArchiveFree{la.archive_read_free});
    if (!reader || la.archive_read_support_format_zip_seekable(reader.get()) != ARCHIVE_OK) {
        status = PageFileStatus::NotAnArchive;
        return {};
    }
    const QByteArray secret = password.toUtf8();
    if (!secret.isEmpty())
        la.archive_read_add_passphrase(reader.get(), secret.constData());
    if (zipBytes.isEmpty() ||
        la.archive_read_open_memory(reader.get(), zipBytes.constData(), size_t(zipBytes.size())) != ARCHIVE_OK) {
        status = PageFileStatus::NotAnArchive;
        return {};
    }
    archive_entry* entry = firstFileEntry(la, reader.get(), status);
    if (!entry)
        return {};
    if (la.archive_entry_size_is_set(entry) && la.archive_entry_size(entry) > MaxPageTextBytes) {
        status = PageFileStatus::TooLarge;
        return {};
    }
    return readData(la, reader.get(), entry, status);
}

QByteArray readPageEntry(const QString& path, const QString& password, PageFileStatus& status)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        status = PageFileStatus::Missing;
        return {};
    }
    if (info.size() > MaxPageFileBytes) {
        status = PageFileStatus::TooLarge;
        return {};
    }
    return readPageEntryFromBytes(readWholeFile(path, MaxPageFileBytes), password, status);
}
