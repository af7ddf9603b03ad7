// Scaled decimals: the file stores a non-negative real x as a scale byte e and an integer n with
// x = n / 10^e. Both directions follow the reference tools to the last bit, because the decoder's
// pixels depend on the exact binary32 values they give.
#pragma once

#include <cstdint>

namespace wsq {

struct ScaledDecimal {
    std::uint8_t scale = 0;
    std::uint32_t value = 0;
};

// n converted to binary32, then divided by 10 in binary32 e times (the repeated rounding is part
// of the format as the reference decoder reads it; one division by 10^e gives other values).
float decode_scaled(ScaledDecimal d);

// The encoder's rounding to five significant digits: scale up by 10 in binary32 while below
// `limit` (65535 for the 16-bit fields), step back one, round t/10 half up in double.
// Returns false when x does not fit (x >= limit) or needs a scale over 255.
bool encode_scaled(float x, ScaledDecimal& out);

// The same rounding for the 32-bit filter taps (limit 2^32 - 1, compared in double).
ScaledDecimal encode_scaled_tap(float magnitude);

}  // namespace wsq
