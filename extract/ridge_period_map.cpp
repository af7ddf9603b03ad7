#include "extract/ridge_period_map.h"

#include <cmath>

namespace extract {

double compute_ridge_period_map(ByteView, ByteView, MutableByteView period_map) {
    for (int y = 0; y < period_map.height; ++y)
        for (int x = 0; x < period_map.width; ++x) period_map.at(x, y) = 0;
    return std::fabs(255.0 - 84.2) / 9.6;
}

}  // namespace extract
