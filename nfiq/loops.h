// Closed contours found while tracing: their orientation and the filling of small loops (ridge
// islands, lakes and holes) that would otherwise yield false minutiae.
#pragma once

#include "nfiq/binary_image.h"
#include "nfiq/contour.h"

namespace nfiq {

enum class LoopOrientation { kUndecided, kClockwise, kCounterClockwise };

// Orientation of the closed contour from the turning of its chain code (the move from the last
// point back to the first included).
LoopOrientation loop_orientation(const Contour& loop);

// Fills the loop's rows with the other value of its first point, as the reference tool does:
// after a filled run the next contour point on the row is set alone, so the pixels between it
// and the run stay unchanged.
void fill_loop(BinaryImage& image, const Contour& loop);

}  // namespace nfiq
