// Core direction: the direction (0..239, 1.5-degree steps over a full turn) in which the ridges
// around the core run most nearly radially, measured on the half-resolution orientation map in a
// ring of radius about 3 to 25 half-resolution pixels around the core.
#pragma once

#include "extract/byte_image.h"

namespace extract {

// (x0, y0): the core in half-resolution pixels. Returns -1 when no direction has enough pixels
// whose orientation lies within 30 codes of the radial line.
int core_direction(ByteView orientation, int x0, int y0);

}  // namespace extract
