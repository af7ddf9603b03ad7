// The low-flow map: the DFT's low-flow flags closed morphologically (dilate twice, erode twice,
// 4-neighbours), which joins nearby flagged blocks and fills small gaps. Outside the map counts
// as 0 for dilation and as 1 for erosion, so the border neither grows nor erodes the flags.
#pragma once

#include "nfiq/block_maps.h"

namespace nfiq {

BlockMap dilate_blocks(const BlockMap& in);
BlockMap erode_blocks(const BlockMap& in);
BlockMap low_flow_map(const BlockMap& initial_flags);

}  // namespace nfiq
