#pragma once

// Fixes when the C library's allocator maps and unmaps memory. Left to adapt, it moves its thresholds with
// whichever large block happens to be freed first (the sound server's and the scanners' threads race the
// window's): in some runs every page open then maps its text, layout and window buffer afresh and faults them in
// again, costing about as much as the open itself. Call it first in main, before anything allocates.
void fixAllocatorThresholds();
