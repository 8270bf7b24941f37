// Bytes as a Nero disc image: libcdio's reading of the footer's chunks and the track layout, then the same
// folder listings and reads as an ISO image, through raw sectors.

#include "CdImageReader.h"
#include "ImageWalk.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageFile file = memoryImage(data, size);
    if (file.fd() < 0)
        return 0;
    walkImage(CdImageReader::open(std::move(file)));
    return 0;
}
