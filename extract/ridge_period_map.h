// Ridge period map: the distance from one ridge to the next, in tenths of a pixel, for every
// 8 x 8 block of the smoothed padded image, from a 24-sample grey profile taken across the ridges
// of the block's direction class. Estimates that fail the regularity, contrast or neighbourhood
// tests are rejected and then filled from their neighbours.
//
// Inputs: the padded image (W x H grey, dark ridges) and the classed block map (BX x BY, classes
// 0..7, 8 or above = background), both read only. Output: the period map (BX x BY, the low byte of each
// period value; 0 = background or border, 255 = a block that could not be filled). Returns the
// period deviation |mean of the non-zero period bytes - 84.2| / 9.6 (mean 255 when none).
// Images narrower or lower than 32 padded pixels (fewer than 4 blocks) are not measured: the
// profile of their only inner block would reach outside the image.
#pragma once

#include "extract/byte_image.h"

namespace extract {

double compute_ridge_period_map(ByteView padded, ByteView block_classes,
                                MutableByteView period_map);

// Block period values before filling: positive = period in tenths of a pixel, 0 = not measured,
// negative = rejected for the reason named.
inline constexpr int kPeriodNoPattern = -1;
inline constexpr int kPeriodFarFromNeighbours = -2;
inline constexpr int kPeriodIrregular = -3;
inline constexpr int kPeriodLowContrast = -4;

// The measurement of one block from its 24 raw profile samples (smoothing, extrema, period and
// regularity): the period in tenths of a pixel, or kPeriodNoPattern, kPeriodIrregular or
// kPeriodLowContrast.
int measure_profile_period(const std::uint8_t* raw_profile);

}  // namespace extract
