/*
 * Turns pixels into integers at a wanted bit rate, and such integers back into coefficients. An
 * encoder calls normalise, transforms the image, then takes subband_variances, bin_widths,
 * limit_bin_widths and quantise in that order, each using the results of the ones before. quantise
 * and dequantise walk the subbands and rows alike and skip a band whose q is 0, so a change to one
 * walk needs the same change in the other. The order of float sums and the casts between float and
 * double affect the last bits of the widths, so expressions must not be regrouped.
 */
#include "wsq/quantiser.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace wsq {
namespace {

// Bands below this are not coded. Being above 1, it also keeps the logarithm in bin_widths
// positive; at a variance of 1 the division there would be by zero.
constexpr float kVarianceMin = 1.01f;
// Below this sum of the four lowest bands' central-window variances, all variances are taken
// over whole subbands.
constexpr float kCentralVarianceSum = 20000.0f;
// Largest quantised magnitude we let through: the decoder's values are 16-bit signed.
constexpr std::int32_t kMaxQuantised = 32767;

// Weights A_k of the bit allocation: 1 for subbands 0..51, these for 52..59.
constexpr std::array<float, 8> kHighBandWeights = {1.32f, 1.08f, 1.42f, 1.08f,
                                                   1.32f, 1.42f, 1.08f, 1.08f};

float band_weight(int k) { return k < 52 ? 1.0f : kHighBandWeights[k - 52]; }

// Fraction m_k of the image's area in subband k (nominal, from the decomposition).
float band_area_fraction(int k) {
    // The fractions of the 60 coded bands add up to 4/1024 + 47/256 + 9/16 = 0.75; the rest
    // belongs to subbands 60..63.
    if (k < 4) return 1.0f / 1024.0f;
    if (k < 51) return 1.0f / 256.0f;
    return 1.0f / 16.0f;
}

// Sample variance from the sum and the sum of squares: the values 1 and 3 give s1 = 4, s2 = 10, t
// = 8 and a variance of 2. The window needs at least two values, because the divisor is n - 1.
float window_variance(const std::vector<float>& image, int width, int x, int y, int w, int h) {
    float s1 = 0.0f;
    float s2 = 0.0f;
    for (int row = y; row < y + h; ++row) {
        const float* c = image.data() + static_cast<std::size_t>(row) * width + x;
        for (int i = 0; i < w; ++i) {
            s1 = s1 + c[i];
            s2 = s2 + c[i] * c[i];
        }
    }
    const int n = w * h;
    const float t = (s1 * s1) / static_cast<float>(n);
    return (s2 - t) / static_cast<float>(n - 1);
}

float central_variance(const std::vector<float>& image, int width, const Rect& r) {
    // Leaves out an eighth of the width on either side and 9/32 of the height above and below. In
    // a 64 x 64 band that keeps columns 8..55 and rows 18..45.
    return window_variance(image, width, r.x + r.w / 8, r.y + (9 * r.h) / 32, (3 * r.w) / 4,
                           (7 * r.h) / 16);
}

// The reference's double-to-short conversion on x86-64: truncation to a 32-bit integer, where
// NaN, infinities and values outside the 32-bit range become INT32_MIN, then the low 16 bits.
std::int32_t to_short(double v) {
    // Starting from INT32_MIN makes values that cannot be converted come out as 0, its low 16
    // bits. A value such as 40000 wraps to -25536.
    std::int32_t i = std::numeric_limits<std::int32_t>::min();
    if (std::isfinite(v) && v >= -2147483648.0 && v < 2147483648.0) i = static_cast<std::int32_t>(v);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(i) & 0xFFFFu));
}

}  // namespace

Normalisation normalise(const std::uint8_t* pixels, std::size_t count, std::vector<float>& image) {
    std::uint64_t sum = 0;
    std::uint8_t lo = 255;
    std::uint8_t hi = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += pixels[i];
        lo = pixels[i] < lo ? pixels[i] : lo;
        hi = pixels[i] > hi ? pixels[i] : hi;
    }
    Normalisation n;
    // The sum is exact and is rounded only here. count must not be 0.
    n.shift = static_cast<float>(sum) / static_cast<float>(count);
    const float dlo = n.shift - static_cast<float>(lo);
    const float dhi = static_cast<float>(hi) - n.shift;
    // The larger distance from the mean maps to 128, so the results lie in about -128..128. Pixels
    // 0, 100 and 200 have mean 100 and scale 0.78125, and become -128, 0 and 128.
    n.scale = (dlo >= dhi ? dlo : dhi) / 128.0f;
    image.resize(count);
    if (n.scale == 0.0f) {
        for (float& a : image) a = 0.0f;
        return n;
    }
    for (std::size_t i = 0; i < count; ++i)
        image[i] = (static_cast<float>(pixels[i]) - n.shift) / n.scale;
    return n;
}

std::array<float, kCodedSubbands> subband_variances(const std::vector<float>& image, int width,
                                                    const Geometry& g) {
    std::array<float, kCodedSubbands> var{};
    float vsum = 0.0f;
    for (int k = 0; k < 4; ++k) {
        var[k] = central_variance(image, width, g.subbands[k]);
        vsum = vsum + var[k];
    }
    // The full windows replace the four variances already taken too, so all bands are measured the
    // same way.
    if (vsum < kCentralVarianceSum) {
        for (int k = 0; k < kCodedSubbands; ++k) {
            const Rect& r = g.subbands[k];
            var[k] = window_variance(image, width, r.x, r.y, r.w, r.h);
        }
    } else {
        for (int k = 4; k < kCodedSubbands; ++k) var[k] = central_variance(image, width, g.subbands[k]);
    }
    return var;
}

// Finds one factor q that fits the rate, each band's width being q_rel / q. Since q depends on
// which bands take bits, and that in turn on q, the loop drops bands and recomputes until the set
// is stable.
BinWidths bin_widths(const std::array<float, kCodedSubbands>& variances, float rate) {
    BinWidths out;
    std::array<bool, kCodedSubbands> initial{};
    std::array<float, kCodedSubbands> sigma{};
    std::array<float, kCodedSubbands> q_rel{};
    bool any = false;
    for (int k = 0; k < kCodedSubbands; ++k) {
        // NaN variances (none arise here, but the comparison keeps them out as the reference does).
        if (!(variances[k] >= kVarianceMin)) continue;
        initial[k] = true;
        any = true;
        sigma[k] = static_cast<float>(std::sqrt(static_cast<double>(variances[k])));
        // Relative widths: fixed at 1 for the four lowest bands, and smaller for the others the
        // larger their variance and weight.
        q_rel[k] = k < 4 ? 1.0f
                         : 10.0f / (band_weight(k) *
                                    static_cast<float>(std::log(static_cast<double>(variances[k]))));
    }
    // All widths stay 0, meaning nothing is coded; the loop below would otherwise divide by an
    // area sum of 0.
    if (!any) return out;

    std::array<bool, kCodedSubbands> in_set = initial;
    float q = 0.0f;
    // Ends because each further round has dropped at least one band.
    for (;;) {
        float sm = 0.0f;
        for (int k = 0; k < kCodedSubbands; ++k)
            if (in_set[k]) sm = sm + band_area_fraction(k);
        float p = 1.0f;
        for (int k = 0; k < kCodedSubbands; ++k) {
            if (!in_set[k]) continue;
            const float ratio = sigma[k] / q_rel[k];
            // Product of the ratios, each raised to its band's area, rounded to float after every
            // factor.
            p = static_cast<float>(static_cast<double>(p) *
                                   std::pow(static_cast<double>(ratio),
                                            static_cast<double>(band_area_fraction(k))));
        }
        const float r_over_sm = rate / sm;
        // A higher rate raises q and so narrows the bins. At rate 0.75 with all 60 bands in the
        // set, sm is 0.75 and the first part is 2^0 / 2.5 = 0.4.
        q = static_cast<float>(
            ((std::pow(2.0, static_cast<double>(r_over_sm) - 1.0)) / 2.5) /
            std::pow(static_cast<double>(p), 1.0 / static_cast<double>(sm)));
        bool removed = false;
        for (int k = 0; k < kCodedSubbands; ++k) {
            if (!in_set[k]) continue;
            // A bin at least five standard deviations wide leaves almost nothing but zeros, so the
            // band gives up its share of the rate. All bands are tested against the same q; the
            // drops count from the next round.
            if (static_cast<double>(q_rel[k] / q) >= 5.0 * static_cast<double>(sigma[k])) {
                in_set[k] = false;
                removed = true;
            }
        }
        if (!removed) break;
    }
    // Every subband of the initial set gets a bin width from the final q, also those the loop
    // dropped (they are coded, mostly as zeros); the reference encoder does this and its files
    // depend on it.
    for (int k = 0; k < kCodedSubbands; ++k) {
        if (!initial[k]) continue;
        out.q[k] = q_rel[k] / q;
        out.z[k] = static_cast<float>(1.2 * static_cast<double>(out.q[k]));
    }
    return out;
}

// Zero bin of width Z around 0, both edges included, then bins of width q numbered outwards. With
// q = 10 and half_zero = 6, 5 gives 0, 7 gives 1.1 and so 1, and -17 gives -2.1 and so -2.
std::int32_t quantise_value(float c, float q, float half_zero) {
    if (-half_zero <= c && c <= half_zero) return 0;
    if (c > 0.0f) return to_short(static_cast<double>((c - half_zero) / q) + 1.0);
    return to_short(static_cast<double>((c + half_zero) / q) - 1.0);
}

// Has to run before quantise, and the widths it leaves are the ones a decoder needs, since
// dequantise must use the same q and z.
void limit_bin_widths(const std::vector<float>& image, int width, const Geometry& g,
                      BinWidths& widths) {
    for (int k = 0; k < kCodedSubbands; ++k) {
        if (widths.q[k] == 0.0f) continue;
        const Rect& r = g.subbands[k];
        float peak = 0.0f;
        for (int row = r.y; row < r.y + r.h; ++row) {
            const float* c = image.data() + static_cast<std::size_t>(row) * width + r.x;
            for (int i = 0; i < r.w; ++i) peak = std::fabs(c[i]) > peak ? std::fabs(c[i]) : peak;
        }
        // |s| <= (|c| - Z/2) / Q + 1 < |c| / Q + 1: Q >= peak / (max - 1) keeps s within 16 bits.
        const float wanted = peak / static_cast<float>(kMaxQuantised - 1);
        // A peak of 65532 asks for a width of at least 65532 / 32766 = 2; a narrower bin becomes 2
        // with a zero bin of 2.4. Widths that are already enough stay as they are.
        if (widths.q[k] >= wanted) continue;
        widths.q[k] = wanted;
        widths.z[k] = static_cast<float>(1.2 * static_cast<double>(wanted));
    }
}

std::array<std::vector<std::int32_t>, kBlockCount> quantise(const std::vector<float>& image,
                                                            int width, const Geometry& g,
                                                            const BinWidths& widths) {
    std::array<std::vector<std::int32_t>, kBlockCount> blocks;
    for (int k = 0; k < kCodedSubbands; ++k) {
        const float q = widths.q[k];
        if (q == 0.0f) continue;
        const float half_zero = widths.z[k] / 2.0f;
        const Rect& r = g.subbands[k];
        // Bands of one block follow each other without separators, so only the widths and the
        // geometry tell where one ends. A block with no coded band stays empty.
        auto& out = blocks[block_of_subband(k)];
        for (int row = r.y; row < r.y + r.h; ++row) {
            const float* c = image.data() + static_cast<std::size_t>(row) * width + r.x;
            for (int i = 0; i < r.w; ++i) out.push_back(quantise_value(c[i], q, half_zero));
        }
    }
    return blocks;
}

void dequantise(const std::vector<std::int32_t>& values, const BinWidths& widths, float center,
                int width, const Geometry& g, std::vector<float>& image) {
    // Runs on across blocks: values holds the blocks joined in order, with w * h integers for each
    // coded band.
    std::size_t next = 0;
    for (int k = 0; k < kCodedSubbands; ++k) {
        const float q = widths.q[k];
        // An uncoded band has no integers in values, and its area is not written. image must
        // therefore come in at full size and already zeroed.
        if (q == 0.0f) continue;
        const float half_zero = widths.z[k] / 2.0f;
        const Rect& r = g.subbands[k];
        for (int row = r.y; row < r.y + r.h; ++row) {
            float* c = image.data() + static_cast<std::size_t>(row) * width + r.x;
            for (int i = 0; i < r.w; ++i) {
                const std::int32_t s = values[next++];
                // Puts the coefficient at a point inside its bin set by center. With q = 10,
                // half_zero = 6 and center = 0.44, the value 1 covers 6 to 16 and becomes 10 *
                // 0.56 + 6 = 11.6.
                if (s == 0) c[i] = 0.0f;
                else if (s > 0) c[i] = q * (static_cast<float>(s) - center) + half_zero;
                else c[i] = q * (static_cast<float>(s) + center) - half_zero;
            }
        }
    }
}

}  // namespace wsq
