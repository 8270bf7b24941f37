#pragma once

#include <QImage>

// Reduces a picture to 256 colours chosen for it (median cut) with error diffusion, so that an 800 × 600
// background stores as a third of its true-colour size without visible banding.
QImage toIndexed8(const QImage& image);
