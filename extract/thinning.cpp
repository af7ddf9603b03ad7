#include "extract/thinning.h"

namespace extract {

void thin_ridges(MutableByteView binary) {
    for (int y = 0; y < binary.height; ++y)
        for (int x = 0; x < binary.width; ++x) binary.at(x, y) = 0;
}

void clean_skeleton_corners(MutableByteView, int, int, int, int) {}

}  // namespace extract
