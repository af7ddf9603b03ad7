// Directional binarisation: a pixel of a block with a direction is ridge when the 7-sample line
// through it along the block's ridge orientation is darker than the mean of that line and its
// eight parallels (a 7 x 9 rotated grid); pixels of blocks without a direction are valley. Then
// three passes fill one-pixel holes and spikes, along rows and then along columns.
#pragma once

#include "nfiq/binary_image.h"
#include "nfiq/block_maps.h"
#include "nfiq/image_preparation.h"

namespace nfiq {

inline constexpr int kHoleFillPasses = 3;

// The directional threshold alone, before hole filling.
BinaryImage threshold_along_ridges(const PaddedImage& image, const BlockMap& directions);

// One pass: rows, then columns, each scanned in place.
void fill_holes_once(BinaryImage& image);

BinaryImage binarise(const PaddedImage& image, const BlockMap& directions);

}  // namespace nfiq
