/*
 * Writes a fuzz input to a named file in one process-wide temporary folder, hands out its path
 * only if every byte was written, and deletes the file with the object.
 */
#include "ScratchInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QString scratchFolder()
{
    static const QString base =
        QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    // Static, so the folder is made once, on the first input, and removed at normal exit.
    static const QTemporaryDir folder(base + QStringLiteral("/folio-fuzz-XXXXXX"));
    return folder.isValid() ? folder.path() : QString();
}

} // namespace

ScratchInput::ScratchInput(const QByteArray& bytes, const QString& name)
{
    const QString folder = scratchFolder();
    if (folder.isEmpty())
        return;
    m_file = folder + QLatin1Char('/') + name;
    QFile file(m_file);
    m_written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

ScratchInput::~ScratchInput()
{
    if (!m_file.isEmpty())
        QFile::remove(m_file);
}

QString ScratchInput::path() const
{
    return m_written ? m_file : QString();
}
