// The integrated quality map, 0..4 per block (4 best): 0 for low-contrast blocks and blocks
// without a direction; 1 within two blocks of the map edge; otherwise 4 (3 for a low-flow or
// high-curvature block), lowered by 2 when a 0 block lies within two blocks, else by 1 when a
// low-flow or high-curvature block does.
#pragma once

#include "nfiq/block_maps.h"

namespace nfiq {

inline constexpr int kQualityEdge = 2;  // edge width and neighbourhood radius, in blocks

BlockMap quality_map(const BlockMap& direction, const BlockMap& low_contrast,
                     const BlockMap& low_flow, const BlockMap& high_curve);

}  // namespace nfiq
