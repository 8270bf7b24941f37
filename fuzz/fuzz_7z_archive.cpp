// Bytes as a 7z archive: libarchive's header pass at open, then reads of entries that unpack what lies before
// them.

#include "ImageWalk.h"
#include "SevenZipArchiveReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageFile file = memoryImage(data, size);
    if (file.fd() < 0)
        return 0;
    walkImage(SevenZipArchiveReader::open(std::move(file)));
    return 0;
}
