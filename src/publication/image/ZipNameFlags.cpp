/*
 * Finds zip entries whose names carry the UTF-8 mark without being valid UTF-8, and lets libzip
 * read the archive as though those marks were clear. falseUtf8Flags walks the central directory,
 * which findDirectory locates through the end records, and returns file offsets of flag fields.
 * sourceWithoutFalseUtf8 takes that list and wraps the file in a libzip source whose callback
 * clears the bit in each buffer it hands over. The file on disk is not changed, and the offsets
 * are valid only for the file they were collected from.
 */
#include "ZipNameFlags.h"

#include "ImageStreams.h"

#include <zip.h>

#include <QByteArray>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr quint16 Utf8Names = 0x0800;
// Room for the names of any publication; a larger directory is left to libzip's own verdict.
constexpr qint64 LargestDirectory = 64 * 1024 * 1024;

// All or nothing: a read that fails gives an empty array, so callers tell failure by checking the
// size or the leading signature.
QByteArray readAt(int fd, qint64 offset, qint64 length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    return preadFully(fd, offset, bytes.data(), length) ? bytes : QByteArray();
}

// Does no range check, and neither does u32: the caller must already know that the field lies
// inside bytes.
quint16 u16(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 u32(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

bool isUtf8(const QByteArray& name)
{
    // Stateless makes a sequence cut off at the end of the name an error instead of a state kept
    // for a next call. A GBK name with the bytes D6 D0 fails because D0 is no continuation byte; a
    // plain ASCII name passes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder; without it hasError would have nothing
    // to report.
    const QString decoded = decoder.decode(name);
    Q_UNUSED(decoded);
    return !decoder.hasError();
}

// An offset of -1 means that no usable directory was found.
struct Directory {
    qint64 offset = -1;
    qint64 size = 0;
};

// Where the central directory lies, from the end records (zip64's where the plain one overflows).
Directory findDirectory(int fd, qint64 size)
{
    constexpr qint64 EndRecord = 22;
    // The record is followed by a comment of up to 65535 bytes, so it starts within the last 65557
    // bytes of the file.
    const qint64 tail = std::min<qint64>(size, EndRecord + 0xFFFF);
    const QByteArray end = readAt(fd, size - tail, tail);
    if (end.size() < EndRecord)
        return {};
    // Searches backwards from the last place where a whole record still fits, which keeps the
    // fixed-offset reads below inside the buffer.
    const qsizetype at = end.lastIndexOf(QByteArrayView("PK\x05\x06", 4), end.size() - EndRecord);
    if (at < 0)
        return {};
    // The fields are widened to 64 bits, so 0xFFFFFFFF stays positive and can be compared as the
    // overflow mark.
    Directory found{u32(end, at + 16), u32(end, at + 12)};
    if (found.offset == 0xFFFFFFFF || found.size == 0xFFFFFFFF) {
        // The zip64 locator is the 20 bytes right before the end record. With size 100000, tail
        // 65557 and at 65535 it lies at 34443 + 65535 - 20 = 99958.
        const qint64 locator = size - tail + at - 20;
        const QByteArray where = locator < 0 ? QByteArray() : readAt(fd, locator, 20);
        if (where.size() != 20 || !where.startsWith(QByteArrayView("PK\x06\x07", 4)))
            return {};
        const QByteArray record = readAt(fd, qint64(qFromLittleEndian<quint64>(where.constData() + 8)), 56);
        if (record.size() != 56 || !record.startsWith(QByteArrayView("PK\x06\x06", 4)))
            return {};
        found = {qint64(qFromLittleEndian<quint64>(record.constData() + 48)),
                 qint64(qFromLittleEndian<quint64>(record.constData() + 40))};
    }
    // The last test subtracts instead of adding, so a huge offset from a zip64 record cannot
    // overflow the sum.
    if (found.offset < 0 || found.size < 0 || found.size > LargestDirectory || found.offset > size - found.size)
        return {};
    return found;
}

// A local header's offset where the central record gives 0xFFFFFFFF: in its zip64 extra field, after the sizes
// that overflow too.
qint64 zip64LocalOffset(const QByteArray& directory, qint64 record, qint64 extraAt, qint64 extraLength)
{
    for (qint64 at = extraAt; at + 4 <= extraAt + extraLength;) {
        const quint16 id = u16(directory, at);
        const quint16 length = u16(directory, at + 2);
        if (at + 4 + length > extraAt + extraLength)
            break;
        if (id == 0x0001) {
            qint64 field = at + 4;
            // The zip64 field holds only the values that overflowed, the two sizes before the
            // offset. With both sizes overflowing 16 bytes are skipped, with one 8, with none the
            // offset comes first.
            for (const qint64 size : {qint64(u32(directory, record + 24)), qint64(u32(directory, record + 20))})
                field += size == 0xFFFFFFFF ? 8 : 0;
            if (field + 8 <= at + 4 + length)
                return qint64(qFromLittleEndian<quint64>(directory.constData() + field));
            break;
        }
        at += 4 + length;
    }
    return -1;
}

// The state behind one libzip source. It owns fd, and once the source exists it is released by the
// ZIP_SOURCE_FREE command.
struct PatchedSource {
    int fd = -1;
    qint64 size = 0;
    qint64 position = 0;
    QList<qint64> flags;
    zip_error_t error;
};

// libzip's callback for every operation on the source. A failure returns -1 and leaves its reason
// in source->error, which libzip then fetches with ZIP_SOURCE_ERROR.
zip_int64_t patchedSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<PatchedSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Asks for no more than what is left of the file; a position at or past the end gives 0,
        // which libzip takes as the end of the data.
        const qint64 wanted = std::min<qint64>(qint64(std::min<zip_uint64_t>(length, INT64_MAX)),
                                               std::max<qint64>(source->size - source->position, 0));
        ssize_t got;
        do {
            // The duplicated descriptor shares its file position with the caller's, so the read
            // names its own offset and leaves the shared one alone.
            got = ::pread(source->fd, data, size_t(wanted), off_t(source->position));
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            zip_error_set(&source->error, ZIP_ER_READ, errno);
            return -1;
        }
        // The mark is bit 11 of a little-endian field: bit 3 of its second byte.
        for (const qint64 flag : std::as_const(source->flags)) {
            // Where the flag's second byte falls in this buffer: a flag at 1006 read from position
            // 1000 gives 7. Only this one byte matters, so a read that splits the field is still
            // patched.
            const qint64 high = flag + 1 - source->position;
            if (high >= 0 && high < got)
                static_cast<char*>(data)[high] &= char(~(Utf8Names >> 8));
        }
        // Advances only after the patching, which measures from the start of this read.
        source->position += got;
        return got;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* status = static_cast<zip_stat_t*>(data);
        zip_stat_init(status);
        status->size = zip_uint64_t(source->size);
        status->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        ::close(source->fd);
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t target = zip_source_seek_compute_offset(
            zip_uint64_t(source->position), zip_uint64_t(source->size), data, length, &source->error);
        if (target < 0)
            return -1;
        source->position = target;
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return source->position;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

QList<qint64> falseUtf8Flags(int fd, qint64 size)
{
    const Directory where = findDirectory(fd, size);
    const QByteArray directory = where.offset < 0 ? QByteArray() : readAt(fd, where.offset, where.size);
    QList<qint64> flags;
    constexpr qint64 Record = 46;
    for (qint64 at = 0; at + Record <= directory.size() && directory.mid(at, 4) == "PK\x01\x02";) {
        const quint16 nameLength = u16(directory, at + 28);
        const quint16 extraLength = u16(directory, at + 30);
        // The whole record is measured before its name or extra field is touched, and one that
        // runs past the directory ends the walk with the flags found so far.
        const qint64 next = at + Record + nameLength + extraLength + u16(directory, at + 32);
        if (next > directory.size())
            break;
        if ((u16(directory, at + 8) & Utf8Names) && !isUtf8(directory.mid(at + Record, nameLength))) {
            qint64 local = u32(directory, at + 42);
            if (local == 0xFFFFFFFF)
                local = zip64LocalOffset(directory, at, at + Record + nameLength, extraLength);
            // The flags stand 8 bytes into the central record and 6 into the local header. The
            // local one is added only where a local header's signature is really found.
            flags.append(where.offset + at + 8);
            if (local >= 0 && local + 30 <= size && readAt(fd, local, 4) == "PK\x03\x04")
                flags.append(local + 6);
        }
        at = next;
    }
    return flags;
}

zip_source_t* sourceWithoutFalseUtf8(int fd, qint64 size, QList<qint64> flags)
{
    // The source closes its descriptor when it is freed, so it gets its own and the caller keeps
    // fd.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return nullptr;
    auto* state = new PatchedSource{own, size, 0, std::move(flags), {}};
    zip_error_init(&state->error);
    zip_error_t error;
    zip_error_init(&error);
    // On success the source owns state and frees it through the callback; on failure nothing else
    // will, so it is released here.
    zip_source_t* source = zip_source_function_create(&patchedSource, state, &error);
    zip_error_fini(&error);
    if (!source) {
        ::close(own);
        zip_error_fini(&state->error);
        delete state;
    }
    return source;
}
