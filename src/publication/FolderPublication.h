#pragma once

#include "Publication.h"

#include <QHash>
#include <QMutex>

// A publication unpacked into a folder. The folder is held open from the start, so the name it was given by
// is never decoded nor looked up again; every resource is opened below that descriptor and cannot leave it.
class FolderPublication : public Publication {
public:
    // Null, with errno, when folder cannot be opened as a folder.
    static std::unique_ptr<FolderPublication> open(const QByteArray& folder);
    ~FolderPublication() override;
    FolderPublication(const FolderPublication&) = delete;
    FolderPublication& operator=(const FolderPublication&) = delete;

    QByteArray origin() const override { return m_origin; }
    QString kindName() const override;
    Resource find(const PublicationPath& path) const override;
    using Publication::read;
    QByteArray read(const Resource& resource, qint64 maxBytes, ReadProblem* problem = nullptr) const override;
    QByteArray readHead(const Resource& resource, qint64 bytes) const override;
    std::unique_ptr<ResourceStream> stream(const Resource& resource) const override;
    std::optional<LocalFile> localFile(const Resource& resource, LocalFileUse use) override;
    QList<Entry> list(const PublicationPath& folder) const override;

private:
    FolderPublication(int root, const QByteArray& origin, const QByteArray& absolute);
    // The names stored in a folder, read once per run: the publication is not expected to change under it.
    QList<QByteArray> namesIn(const QByteArray& storedFolder) const;
    int openResource(const Resource& resource, int flags, ReadProblem* problem) const;

    int m_root;
    QByteArray m_origin;
    QByteArray m_absolute;
    mutable QMutex m_listingsMutex;
    mutable QHash<QByteArray, QList<QByteArray>> m_listings;
};
