// Pixel orientation and contrast at half resolution.
//
// For every half-resolution pixel four directional grey-level variation sums (horizontal, first
// diagonal, vertical, second diagonal) over a (2a + 1)^2 window give the ridge orientation as an
// orientation code (0..119 in 1.5-degree steps, 127 = none) and a contrast value (0 = strongly
// oriented .. 255 = no usable structure). Pixels brighter than 230 contribute nothing.
#pragma once

#include "extract/byte_image.h"

namespace extract {

inline constexpr int kPixelOrientationHalfSize = 6;

// Reads the half image and overwrites it, row by row behind the window, with the contrast map.
// Writes bits 0..6 of every orientation-map byte and keeps bit 7 (background) as it was.
// Both views have the same size.
void pixel_orientation(MutableByteView half_image, MutableByteView orientation, int half_size);

}  // namespace extract
