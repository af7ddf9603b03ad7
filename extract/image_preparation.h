// Image preparation: conditions the caller's grey image and brings it into the padded
// geometry. Grey values follow the scanner: ridges dark, valleys and empty area light
// (255 = white).
#pragma once

#include "extract/byte_image.h"

namespace extract {

// Cross smoothing in place: (up + left + 2 * centre + right + down) / 6 for the rows 1..h-2 and
// columns 1..w-2, always from the unsmoothed values. In those rows the first and the last column
// become 255; rows 0 and h-1 keep their values. An image of fewer than three rows or columns has
// no pixel with a whole cross and is left as it is.
void cross_smooth(MutableByteView image);

// Half-strength histogram equalisation in place: every value v moves half-way (truncated towards
// zero) to its fully equalised value m[v] = cumulative(v) * 255 / N + 1.
void equalise_half_strength(MutableByteView image);

// Fills the padded image with 255 and places the image at column margin_x, row margin_y.
// The padded image must be at least margin + image size in both directions.
void pad_image(ByteView image, int margin_x, int margin_y, MutableByteView padded);

// Half image at (x / 2, y / 2) = padded image at the even (x, y): plain decimation by two.
void decimate(ByteView padded, MutableByteView half);

}  // namespace extract
