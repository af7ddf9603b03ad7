// Block orientation: one orientation code per 8 x 8 block of the padded image, the doubled-angle
// mean of the half-resolution pixel orientations over the block and two half-resolution pixels
// around it. Bit 7 marks a block whose window is mostly background; 128 a block without data
// (every border block, and a block whose window is all background).
#pragma once

#include "extract/byte_image.h"

namespace extract {

inline constexpr std::uint8_t kNoBlockData = 128;

// blocks: BX x BY; orientation: the half-resolution map, 4 pixels per block side.
void block_orientation(ByteView orientation, MutableByteView blocks);

}  // namespace extract
