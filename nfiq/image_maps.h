// The image-map half of the quality engine in one call: low contrast, DFT directions, low flow,
// direction clean-up, high curvature and the integrated quality map, then the binarised image.
#pragma once

#include "nfiq/binary_image.h"
#include "nfiq/block_geometry.h"
#include "nfiq/block_maps.h"
#include "nfiq/image_preparation.h"

namespace nfiq {

inline constexpr int kMapsOk = 0;
// The image is smaller than one analysis window (25 x 25) in some dimension.
inline constexpr int kMapsImageTooSmall = -2;

// Fills `maps`; on an error leaves it untouched and returns a negative code.
int compute_block_maps(const PaddedImage& image, BlockMaps& maps);

}  // namespace nfiq
