#pragma once

#include "Publication.h"

// A publication seen from one of its folders: a publication kept a few folders down in a disc image or an
// archive. Its paths start at that folder and never reach above it.
class SubPublication : public Publication {
public:
    // folder: as top found it; null when it is not a folder of top.
    static std::unique_ptr<SubPublication> open(std::shared_ptr<Publication> top, const Resource& folder);

    QByteArray origin() const override;
    QString kindName() const override { return m_top->kindName(); }
    Resource find(const PublicationPath& path) const override;
    using Publication::read;
    QByteArray read(const Resource& resource, qint64 maxBytes, ReadProblem* problem = nullptr) const override;
    QByteArray readHead(const Resource& resource, qint64 bytes) const override;
    std::unique_ptr<ResourceStream> stream(const Resource& resource) const override;
    std::optional<LocalFile> localFile(const Resource& resource, LocalFileUse use) override;
    QString localFileProblem() const override { return m_top->localFileProblem(); }
    QList<Entry> list(const PublicationPath& folder) const override;

private:
    SubPublication(std::shared_ptr<Publication> top, const Resource& folder);
    PublicationPath inTop(const PublicationPath& path) const;
    // The resource as top knows it: its stored path from top's top.
    Resource toTop(const Resource& resource) const;

    std::shared_ptr<Publication> m_top;
    PublicationPath m_folder;
    QByteArray m_storedFolder;
};
