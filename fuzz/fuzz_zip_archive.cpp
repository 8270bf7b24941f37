// Bytes as a zip archive: libzip's central directory, the folders made from its names, whole reads (stored,
// deflated, encrypted, lying about their size) and entry streams.

#include "ImageWalk.h"
#include "ZipArchiveReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageFile file = memoryImage(data, size);
    if (file.fd() < 0)
        return 0;
    walkImage(ZipArchiveReader::open(std::move(file)));
    return 0;
}
