// The two image-wide measures the frame computes itself: the boundary fraction stored as the
// template's quality byte, and the period-deviation test that decides result 107.
#pragma once

#include <cstdint>

#include "extract/byte_image.h"

namespace extract {

// Over the pixels 1..W-2 x 1..H-2 of the binary padded image (0 = ridge, 200 = not ridge) whose
// half-resolution orientation byte is below 120 (foreground with an orientation): 255 times the
// share of those whose 3 x 3 neighbourhood mixes ridge and non-ridge, as its low 8 bits; 0 when
// there is no such pixel.
std::uint8_t boundary_fraction(ByteView orientation, ByteView binary);

inline constexpr double kMaxPeriodDeviation = 8.0;
inline constexpr int kPeriodScoreLimit = 70;

// Limits the deviation (in standard deviations of the population's mean ridge period) to 8 and
// tells whether the image's ridge period is out of range: the score 10 * deviation + 20,
// truncated, above 70.
bool period_out_of_range(double& deviation);

}  // namespace extract
