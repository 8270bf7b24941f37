#include "EpubArchive.h"

#include "Files.h"

#include <QDir>
#include <QFileInfo>

#include <zip.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

EpubArchive::EpubArchive(const QString& target) : m_target(target)
{
    const QFileInfo info(target);
    m_temporary.setFileTemplate(info.absolutePath() + u"/." + info.fileName() + u".XXXXXX");
    if (!m_temporary.open()) {
        fail(m_temporary.errorString());
        return;
    }
    m_temporary.close();
    int error = 0;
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
        zip_source_free(source);
        return fail(QString::fromUtf8(zip_strerror(m_archive)));
    }
    m_kept.append(bytes);
    if (zip_set_file_compression(m_archive, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0)
        return fail(QString::fromUtf8(zip_strerror(m_archive)));
    return true;
}

bool EpubArchive::addFile(const QString& name, const QString& path)
{
    if (!m_archive)
        return false;
    // Opened now, without blocking on anything that is not a regular file, and read when the archive is written.
    RegularFile file(path);
    if (!file.isOpen())
        return false;
    FILE* stream = fdopen(file.descriptor(), "rb");
    if (!stream)
        return false;
    file.keepOpen();
    zip_source_t* source = zip_source_filep(m_archive, stream, 0, -1);
    if (!source) {
        std::fclose(stream);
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
    zip_t* archive = std::exchange(m_archive, nullptr);
    if (zip_close(archive) != 0) {
        fail(QString::fromUtf8(zip_strerror(archive)));
        zip_discard(archive);
        return false;
    }
    // A new file gets the usual permissions, not the temporary file's private ones.
    const mode_t mask = umask(0);
    umask(mask);
    const QByteArray temporary = QFile::encodeName(m_temporary.fileName());
    chmod(temporary.constData(), 0666 & ~mask);
    if (std::rename(temporary.constData(), QFile::encodeName(m_target).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    m_temporary.setAutoRemove(false);
    return true;
}
