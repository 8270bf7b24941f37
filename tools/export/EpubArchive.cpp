/*
 * Builds a ZIP with libzip in a temporary file next to the target. addBytes and addStream only
 * register entries; their data is read when commit closes the archive, so bytes and streams have
 * to stay alive until then. The first failure is kept in m_problem and makes commit refuse. commit
 * writes the archive, sets its permissions and renames it over the target.
 */
#include "EpubArchive.h"

#include "ResourceStream.h"

#include <QDir>
#include <QFileInfo>

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

EpubArchive::EpubArchive(const QString& target) : m_target(target)
{
    const QFileInfo info(target);
    // In the target's own folder, so that the rename in commit stays on one file system; across
    // two it would fail.
    m_temporary.setFileTemplate(info.absolutePath() + u"/." + info.fileName() + u".XXXXXX");
    if (!m_temporary.open()) {
        fail(m_temporary.errorString());
        return;
    }
    // Closed so that libzip can write the file by name; the object still holds the name and
    // removes the file when destroyed.
    m_temporary.close();
    int error = 0;
    // ZIP_TRUNCATE makes libzip start afresh and not try to read the empty file as an archive.
    m_archive = zip_open(QFile::encodeName(m_temporary.fileName()).constData(), ZIP_TRUNCATE, &error);
    if (!m_archive) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        fail(QString::fromUtf8(zip_error_strerror(&zipError)));
        zip_error_fini(&zipError);
    }
}

EpubArchive::~EpubArchive()
{
    if (m_archive)
        zip_discard(m_archive);
}

bool EpubArchive::fail(const QString& problem)
{
    // The first problem wins, as later ones often follow from it. Returning false lets callers
    // write return fail(...).
    if (m_problem.isEmpty())
        m_problem = problem;
    return false;
}

bool EpubArchive::addBytes(const QString& name, const QByteArray& bytes, bool stored)
{
    if (!m_archive)
        return false;
    // The archive copies nothing: the bytes must live until it is written.
    zip_source_t* source = zip_source_buffer(m_archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    if (!source)
        return fail(QString::fromUtf8(zip_strerror(m_archive)));
    const zip_int64_t index = zip_file_add(m_archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The archive takes over the source only when the add succeeds, so on failure it is freed
        // here.
        zip_source_free(source);
        return fail(QString::fromUtf8(zip_strerror(m_archive)));
    }
    // A shared copy of the QByteArray, which keeps the very buffer libzip points at alive without
    // duplicating it.
    m_kept.append(bytes);
    if (zip_set_file_compression(m_archive, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0)
        return fail(QString::fromUtf8(zip_strerror(m_archive)));
    return true;
}

namespace {

// A resource read from its stream as the archive is written.
struct StreamSource {
    std::unique_ptr<ResourceStream> stream;
    time_t modified = 0;
    zip_uint64_t offset = 0;
    zip_error_t error{};
};

// The callback through which libzip pulls the data. state is the StreamSource made in addStream,
// and the meaning of data and of the return value depends on the command.
zip_int64_t readStreamSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<StreamSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // libzip may open a source more than once, so each pass starts from the beginning.
        source->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // One call reads at most 1 << 20 = 1,048,576 bytes; libzip asks again until it gets 0, the
        // end of the data.
        const qint64 read =
            source->stream->readAt(qint64(source->offset), data, qint64(std::min<zip_uint64_t>(length, 1 << 20)));
        if (read < 0) {
            zip_error_set(&source->error, ZIP_ER_READ, EIO);
            return -1;
        }
        source->offset += zip_uint64_t(read);
        return read;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = zip_uint64_t(source->stream->size());
        stat->valid |= ZIP_STAT_SIZE;
        if (source->modified != 0) {
            stat->mtime = source->modified;
            stat->valid |= ZIP_STAT_MTIME;
        }
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source->error);
        // libzip sends this last, and it frees the state together with the stream it owns.
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

bool EpubArchive::addStream(const QString& name, std::unique_ptr<ResourceStream> stream, const QDateTime& modified)
{
    // A missing stream sets no problem, so commit still goes through without the entry.
    if (!m_archive || !stream)
        return false;
    auto* state = new StreamSource{std::move(stream), modified.isValid() ? time_t(modified.toSecsSinceEpoch()) : 0};
    zip_error_init(&state->error);
    zip_source_t* source = zip_source_function(m_archive, readStreamSource, state);
    if (!source) {
        // No source exists yet to send ZIP_SOURCE_FREE, so the state is deleted by hand. Further
        // down, zip_source_free does it through the callback, and a second delete there would be a
        // double free.
        zip_error_fini(&state->error);
        delete state;
        return fail(QString::fromUtf8(zip_strerror(m_archive)));
    }
    const zip_int64_t index = zip_file_add(m_archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return fail(QString::fromUtf8(zip_strerror(m_archive)));
    }
    // MP3s gain nothing from deflating.
    if (zip_set_file_compression(m_archive, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0)
        return fail(QString::fromUtf8(zip_strerror(m_archive)));
    return true;
}

bool EpubArchive::commit()
{
    if (!m_archive || !m_problem.isEmpty())
        return false;
    // The member is emptied first, so the destructor cannot discard an archive that zip_close has
    // already freed. It also makes a second commit return false.
    zip_t* archive = std::exchange(m_archive, nullptr);
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive allocated: its message is read first, then it is
        // discarded.
        fail(QString::fromUtf8(zip_strerror(archive)));
        zip_discard(archive);
        return false;
    }
    // A new file gets the usual permissions, not the temporary file's private ones.
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives 0666
    // & ~022 = 0644.
    umask(mask);
    const QByteArray temporary = QFile::encodeName(m_temporary.fileName());
    chmod(temporary.constData(), 0666 & ~mask);
    if (std::rename(temporary.constData(), QFile::encodeName(m_target).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // The file now bears the target's name, so there is no temporary left to remove.
    m_temporary.setAutoRemove(false);
    return true;
}
