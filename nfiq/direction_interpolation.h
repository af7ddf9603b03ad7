// Interpolation of blocks without a direction from the nearest valid block straight up, right,
// down and left (stopping at low-contrast blocks and the map edge): with at least two found, the
// block takes their distance-weighted mean direction index. Every decision reads the map as it
// was before the pass.
#pragma once

#include "nfiq/block_maps.h"

namespace nfiq {

inline constexpr int kMinInterpolationSources = 2;

void interpolate_directions(BlockMap& directions, const BlockMap& low_contrast);

}  // namespace nfiq
