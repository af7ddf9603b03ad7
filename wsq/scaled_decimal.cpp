/*
 * Converts between floats and integers with a decimal exponent, value / 10^scale, one power of ten
 * at a time because each float step rounds.
 */
#include "wsq/scaled_decimal.h"

#include <cmath>

namespace wsq {

float decode_scaled(ScaledDecimal d) {
    float v = static_cast<float>(d.value);
    for (int i = 0; i < d.scale; ++i) v = v / 10.0f;
    return v;
}

bool encode_scaled(float x, ScaledDecimal& out) {
    out = {};
    if (x == 0.0f) return true;
    // Written so that NaN is refused as well.
    if (!(x > 0.0f) || x >= 65535.0f) return false;
    float t = x;
    int e = 0;
    // Goes one step too far and then takes it back: 0.5 reaches 500000 after 6 steps, giving scale
    // 5 and value 50000.
    while (t < 65535.0f) {
        t = t * 10.0f;
        ++e;
    }
    --e;
    if (e > 255) return false;
    out.scale = static_cast<std::uint8_t>(e);
    out.value = static_cast<std::uint32_t>(std::floor(static_cast<double>(t) / 10.0 + 0.5));
    return true;
}

ScaledDecimal encode_scaled_tap(float magnitude) {
    ScaledDecimal out;
    if (magnitude == 0.0f) return out;
    float t = magnitude;
    int e = 0;
    // Needs a positive magnitude, as a negative one would never reach the limit. The comparison is
    // in double because float cannot hold 4294967295.
    while (static_cast<double>(t) < 4294967295.0) {
        t = t * 10.0f;
        ++e;
    }
    --e;
    out.scale = static_cast<std::uint8_t>(e);
    out.value = static_cast<std::uint32_t>(std::floor(static_cast<double>(t) / 10.0 + 0.5));
    return out;
}

}  // namespace wsq
