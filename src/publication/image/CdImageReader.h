#pragma once

#include "ImageFile.h"
#include "IsoDirectory.h"

typedef struct _CdIo CdIo_t;

// A raw CD image from a copying program: a .cue sheet with its .bin, or a Nero .nrg. libcdio knows the track
// layout (2352-byte sectors are not contiguous data), so listing and reading both go through it.
class CdImageReader final : public IsoTreeReader {
public:
    static OpenedImage open(ImageFile file);
    QString kindName() const override;

protected:
    CdioList_t* readDirectory(const char* innerPath) const override;
    bool readBlocks(lsn_t first, qint64 count, char* out) const override;
    QByteArray readFile(const ImageEntry& file, qint64 maxBytes, ImageProblem* problem) const override;
    std::unique_ptr<ResourceStream> streamFile(const ImageEntry& file, ImageProblem* problem) const override;

private:
    CdImageReader(ImageFile file, std::shared_ptr<CdIo_t> cdio, qint64 blocks, bool jolietNames);

    ImageFile m_file;
    std::shared_ptr<CdIo_t> m_cdio;
};
