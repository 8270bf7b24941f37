#pragma once

#include "Publication.h"

#include "ImageReader.h"
#include "RuntimeCopies.h"

#include <optional>

// A publication read in place from a disc image or an archive, whatever its kind: the reader does the kind,
// this finds names by the same rules as in a folder and keeps links inside the image.
class ImagePublication : public Publication {
public:
    // Links followed one after another on the way to a resource; a longer chain is Missing.
    static constexpr int MaxLinkHops = 8;

    ImagePublication(const QByteArray& origin, std::unique_ptr<ImageReader> reader);

    QByteArray origin() const override { return m_origin; }
    QString kindName() const override { return m_reader->kindName(); }
    Resource find(const PublicationPath& path) const override;
    using Publication::read;
    QByteArray read(const Resource& resource, qint64 maxBytes, ReadProblem* problem = nullptr) const override;
    QByteArray readHead(const Resource& resource, qint64 bytes) const override;
    std::unique_ptr<ResourceStream> stream(const Resource& resource) const override;
    // A copy in the private runtime folder: an image holds no file the desktop could open.
    std::optional<LocalFile> localFile(const Resource& resource, LocalFileUse use) override;
    QString localFileProblem() const override { return m_copies.problem(); }
    QList<Entry> list(const PublicationPath& folder) const override;

private:
    // The stored path a link in storedFolder leads to, every link on the way followed; none when it leaves
    // the image, is absolute, is missing or takes more than MaxLinkHops.
    std::optional<QByteArray> followLink(const QByteArray& storedFolder, const QByteArray& target, int& hops) const;
    // The entry at storedPath with links followed, and where it really is.
    std::optional<ImageEntry> resolved(QByteArray& storedPath, int& hops) const;

    QByteArray m_origin;
    std::unique_ptr<ImageReader> m_reader;
    RuntimeCopies m_copies;
};
