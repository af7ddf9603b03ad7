// The encoder behind wsq::encode(), with the one choice it makes differently from the reference
// encoder left open, so that tests can show both behaviours.
#pragma once

#include <cstdint>
#include <vector>

#include "wsq/status.h"

namespace wsq {

// widen_overflowing_bins: true in encode(); false reproduces the reference encoder also where
// its quantised values overflow (smooth images then decode as a flat grey).
Status encode_image(const std::uint8_t* pixels, int width, int height, int ppi, double bit_rate,
                    bool widen_overflowing_bins, std::vector<std::uint8_t>& out);

}  // namespace wsq
