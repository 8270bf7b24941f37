#pragma once

#include "ImageFile.h"

// libcdio 2.1.0 reads a Nero image's footer trusting every count and size in it: more than 99 tracks run past its
// track table, a CD-Text block it refuses is freed twice, an odd or empty cue table is read past its end, and a
// chunk's length walks it anywhere. So the footer is read here first, and libcdio sees only a layout in which
// every chunk it reads holds together: one track table of 1 to 99 tracks that lies inside the file, the disc
// information long enough for those tracks, no CD-Text. Chunks libcdio does not know it skips safely.
bool neroLayoutHolds(const ImageFile& image);
