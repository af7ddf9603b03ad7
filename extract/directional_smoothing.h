// Directional smoothing: every pixel of the padded image becomes the weighted mean of a
// seven-pixel line through it along the ridge orientation found at its half-resolution
// position, so ridges close small gaps and pores without bleeding into the valleys. Where the
// orientation is 127 (none) the pixel takes the plain 3 x 3 mean.
#pragma once

#include "extract/byte_image.h"

namespace extract {

// Smooths `padded` in place, each output computed from the unsmoothed image. `orientation` is the
// half-resolution map ((width + 1) / 2 x (height + 1) / 2 at least); its background bit is
// ignored. In the outer four rows and columns only pixels inside the image take part and the
// divisor is the sum of the weights used.
void smooth_along_ridges(MutableByteView padded, ByteView orientation);

}  // namespace extract
