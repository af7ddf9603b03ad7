// Thinning: reduces the binary ridge image (0 = ridge, 200 = not ridge) to a skeleton one pixel
// wide by peeling ridge boundaries, left and right then top and bottom, until nothing changes,
// followed by one pass that removes the corner and junction pixels left over.
//
// In place on the padded image (W x H): binary in, 1 = skeleton and 0 = anything else out, over
// the whole image. Only the rectangle of columns 8 .. W - 9 and rows 8 .. H - 9 is worked on.
#pragma once

#include "extract/byte_image.h"

namespace extract {

void thin_ridges(MutableByteView binary);

// The corner clean-up pass alone, on a 0/1 skeleton: one raster pass over columns x0..x1 and
// rows y0..y1 (inclusive, clipped to 1 .. W - 2 and 1 .. H - 2) that clears a pixel when it
// makes a corner or a T (bit 0 of each neighbour counts). Skeleton repair reuses it after
// drawing a bridge.
void clean_skeleton_corners(MutableByteView skeleton, int x0, int y0, int x1, int y1);

}  // namespace extract
