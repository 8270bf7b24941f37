// Bytes as an ISO 9660 image: the volume descriptors, libiso9660's folder listings (Joliet, Rock Ridge,
// plain) and the reads of files by their extents.

#include "ImageWalk.h"
#include "IsoImageReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageFile file = memoryImage(data, size);
    if (file.fd() < 0)
        return 0;
    walkImage(IsoImageReader::open(std::move(file)));
    return 0;
}
