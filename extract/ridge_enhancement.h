// Ridge enhancement and binarisation: filters every pixel of the padded image with a fixed even
// kernel chosen by its ridge direction class and its block's ridge period band, thresholds the
// response, smooths the binary image with a 3 x 3 majority vote and closes it with a frame of
// 8 pixels.
//
// In place on the padded image (W x H): grey values in (dark ridges), binary out, 0 = ridge and
// 200 = not ridge. Reads the half-resolution orientation map ((W/2) x (H/2), orientation codes,
// above 120 = background or no orientation) at (x / 2, y / 2) and the period map (BX x BY,
// tenths of a pixel) at (x / 8, y / 8).
#pragma once

#include "extract/byte_image.h"

namespace extract {

void enhance_and_binarise_ridges(MutableByteView padded, ByteView orientation, ByteView period_map);

// The 3 x 3 majority vote alone (its second step): a pixel of 1 .. W - 2, 1 .. H - 2 becomes
// 200 when its neighbourhood sums to 909 or more (five of nine pixels at 200), else 0, all sums
// taken from the image as it was; the first and last rows and columns become 200.
void vote_ridge_majority(MutableByteView binary);

}  // namespace extract
