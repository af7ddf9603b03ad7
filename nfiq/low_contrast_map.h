// Low-contrast test of each block: a block whose 24 x 24 window spans fewer than 5 grey levels
// (6-bit) between its 10th and 90th percentile is background, gets no direction and no DFT.
#pragma once

#include "nfiq/block_geometry.h"
#include "nfiq/block_maps.h"
#include "nfiq/image_preparation.h"

namespace nfiq {

inline constexpr int kLowContrastPercent = 10;
inline constexpr int kLowContrastSpread = 5;

// The window with top-left image corner (ux, uy); it must lie inside the image.
bool is_low_contrast_window(const PaddedImage& image, int ux, int uy);

// 1 for low-contrast blocks.
BlockMap low_contrast_map(const PaddedImage& image, const BlockGeometry& geometry);

}  // namespace nfiq
