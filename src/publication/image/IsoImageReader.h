#pragma once

#include "ImageFile.h"
#include "IsoDirectory.h"

typedef struct _iso9660_s iso9660_t;

// An ISO 9660 image file (Joliet names first where the image has them, else Rock Ridge, else plain names).
// Folders are listed through libiso9660; file data is read by pread on the image's descriptor.
class IsoImageReader final : public IsoTreeReader {
public:
    static OpenedImage open(ImageFile file);
    ~IsoImageReader() override;
    QString kindName() const override;

protected:
    CdioList_t* readDirectory(const char* innerPath) const override;
    bool readBlocks(lsn_t first, qint64 count, char* out) const override;
    QByteArray readFile(const ImageEntry& file, qint64 maxBytes, ImageProblem* problem) const override;
    std::unique_ptr<ResourceStream> streamFile(const ImageEntry& file, ImageProblem* problem) const override;

private:
    IsoImageReader(ImageFile file, iso9660_t* iso, bool jolietNames);

    std::shared_ptr<const ImageFile> m_file;
    iso9660_t* m_iso;
};
