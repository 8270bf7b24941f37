#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTemporaryFile>

#include <memory>

class ResourceStream;
typedef struct zip zip_t;

// A ZIP archive built under a temporary name beside its target and put in its place only by commit(): until
// then, and on any failure, the target is untouched and nothing is left behind.
class EpubArchive {
public:
    explicit EpubArchive(const QString& target);
    ~EpubArchive();
    EpubArchive(const EpubArchive&) = delete;
    EpubArchive& operator=(const EpubArchive&) = delete;

    // Why the archive cannot be made; empty while all is well.
    QString problem() const { return m_problem; }

    // stored: kept uncompressed (the mimetype entry, MP3s).
    bool addBytes(const QString& name, const QByteArray& bytes, bool stored = false);
    // Stored as it is, read from stream when the archive is written, so no copy is held in memory; modified,
    // when valid, is the entry's time. False, with nothing added, when there is no stream.
    bool addStream(const QString& name, std::unique_ptr<ResourceStream> stream, const QDateTime& modified);
    bool commit();

private:
    bool fail(const QString& problem);

    QString m_target;
    QTemporaryFile m_temporary;
    zip_t* m_archive = nullptr;
    QString m_problem;
    QList<QByteArray> m_kept;
};
