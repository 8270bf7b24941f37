/*
 * Packs a page's bytes into a ZIP archive held in memory and then puts that archive at the target
 * path. The archive is finished and read back before the disk is touched, so a failure in libzip
 * cannot harm an existing file. An empty byte array is the failure signal between the two steps,
 * which works because a finished archive has at least its headers.
 */
#include "PageText.h"

#include <QSaveFile>

#include <zip.h>

#include <memory>

namespace {

struct ZipSourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using ZipSource = std::unique_ptr<zip_source_t, ZipSourceFree>;

QByteArray buildArchive(const QByteArray& bytes, const QByteArray& password, const QByteArray& entryName)
{
    zip_error_t error;
    zip_error_init(&error);
    ZipSource memory(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!memory) {
        zip_error_fini(&error);
        return {};
    }
    // The archive takes one reference; keep ours so the bytes outlive zip_close.
    zip_source_keep(memory.get());
    zip_t* archive = zip_open_from_source(memory.get(), ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(memory.get()); // the reference the archive would have taken
        return {};
    }

    bool built = false;
    // The last argument 0 leaves the buffer with the caller: libzip reads it during zip_close, so
    // bytes must live until then.
    if (zip_source_t* data = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0)) {
        const zip_int64_t index = zip_file_add(archive, entryName.constData(), data, ZIP_FL_ENC_UTF_8);
        // zip_file_add takes over data only when it succeeds; after a failure it is still ours to
        // free.
        if (index < 0)
            zip_source_free(data);
        else
            built = zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) == 0 &&
                    zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, password.constData()) == 0;
    }
    // A failed zip_close leaves the archive open, so both failures end in zip_discard, which also
    // gives back the archive's reference to memory.
    if (!built || zip_close(archive) != 0) {
        zip_discard(archive);
        return {};
    }

    // zip_close has written the archive into memory; our kept reference lets it be opened again
    // for reading.
    if (zip_source_open(memory.get()) != 0)
        return {};
    QByteArray out;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(memory.get(), &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
        stat.size <= zip_uint64_t(MaxPageFileBytes)) {
        out.resize(qsizetype(stat.size));
        // A short read empties out, so half an archive is reported as a failure.
        if (zip_source_read(memory.get(), out.data(), stat.size) != zip_int64_t(stat.size))
            out.clear();
    }
    zip_source_close(memory.get());
    return out;
}

} // namespace

bool writePageFile(const QString& path, const QByteArray& bytes, const QString& password, const QString& entryName)
{
    // A name ending in a slash marks a directory in a ZIP, which could not carry the text.
    if (path.isEmpty() || password.isEmpty() || bytes.size() > MaxPageTextBytes || entryName.isEmpty() ||
        entryName.endsWith(QLatin1Char('/')))
        return false;
    const QByteArray archive = buildArchive(bytes, password.toUtf8(), entryName.toUtf8());
    if (archive.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size())
        return false; // QSaveFile drops its temporary file; path is untouched
    return file.commit();
}
