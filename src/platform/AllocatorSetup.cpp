#include "AllocatorSetup.h"

#include <malloc.h>

namespace {

// Blocks up to a window's buffer at design size (800 × 600 × 4 bytes, and some room for scaled windows) come
// from the heap, whose pages stay mapped between one page and the next.
constexpr int MapThresholdBytes = 4 * 1024 * 1024;
// Free memory is given back once this much of it lies at the heap's end: a closed page's worth stays for the
// next one, a reading's larger peaks do not.
constexpr int TrimThresholdBytes = 8 * 1024 * 1024;

} // namespace

void fixAllocatorThresholds()
{
#ifdef __GLIBC__
    // Setting either one keeps the allocator from moving both.
    mallopt(M_MMAP_THRESHOLD, MapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, TrimThresholdBytes);
#endif
}
