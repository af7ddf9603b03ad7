#include "template/descriptor_tables.h"

#include <cmath>
#include <mutex>

namespace tmpl {

namespace {

// --- Direction table -----------------------------------------------------------------------
// sine[k] = 8192 sin(k * 1.5 * pi' / 180), cosine likewise, truncated towards zero, with the
// record format's own pi' = 3.14159265 (so sine[140] = -4095, not -4096).
constexpr double kFormatPi = 3.14159265;
constexpr double kDegreesPerStep = 1.5;

void build_direction_table(DirectionTable& t) {
    for (int k = 0; k < kDirectionSteps; ++k) {
        const double radians = k * kDegreesPerStep * kFormatPi / 180.0;
        t.sine[k] = static_cast<std::int16_t>(kDirectionScale * std::sin(radians));
        t.cosine[k] = static_cast<std::int16_t>(kDirectionScale * std::cos(radians));
    }
}

// --- Feature projection ----------------------------------------------------------------------
// A fixed pseudo-random projection, most entries small, a few reaching the ends of -26..35, of
// zero mean in expectation (the normalised bins are all lifted by the same amount, and a row
// with a biased sum would turn that lift into a large offset). A 32-bit xorshift generator
// (x ^= x << 13; x ^= x >> 17; x ^= x << 5) seeded with kFeatureSeed is stepped once per entry
// in row order (row 0 entry 0 first). A draw d gives u = d / 2^32 in [0, 1) and p = 35 / 61:
//   u <  p: entry = round(-26 ((p - u) / p)^3)
//   u >= p: entry = round( 35 ((u - p) / (1 - p))^3)        (half away from zero)
// so each side's mean, 26 p / 4 and 35 (1 - p) / 4, cancels. Then row 0 entries 0..15 are
// overwritten with the format's listed values; the generator steps over them all the same, so
// no other entry depends on them.
constexpr std::uint32_t kFeatureSeed = 0x54564631u;  // "TVF1"
constexpr double kFeaturePositiveEnd = 35.0;
constexpr double kFeatureNegativeEnd = 26.0;
constexpr std::int8_t kFeatureRow0Start[16] = {-2, 0, 1, 5, -1, -2, 0, 0, 0, 0, 1, 2, 6, -1, 0, 0};

std::uint32_t xorshift32(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

void build_feature_projection(DescriptorTables& t) {
    constexpr double kDraws = 4294967296.0;  // 2^32
    constexpr double kNegativeShare = kFeaturePositiveEnd / (kFeaturePositiveEnd + kFeatureNegativeEnd);
    std::uint32_t state = kFeatureSeed;
    for (int r = 0; r < kFeatureBytes; ++r) {
        for (int k = 0; k < kPairHistogramBins; ++k) {
            state = xorshift32(state);
            const double u = static_cast<double>(state) / kDraws;
            double value;
            if (u < kNegativeShare) {
                const double w = (kNegativeShare - u) / kNegativeShare;
                value = -kFeatureNegativeEnd * w * w * w;
            } else {
                const double w = (u - kNegativeShare) / (1.0 - kNegativeShare);
                value = kFeaturePositiveEnd * w * w * w;
            }
            t.feature_projection[r][k] = static_cast<std::int8_t>(std::lround(value));
        }
    }
    for (int k = 0; k < 16; ++k) t.feature_projection[0][k] = kFeatureRow0Start[k];
}

// --- Core weight windows ---------------------------------------------------------------------
// Both are separable bells over the 36 x 31 grid, w[v][u] = floor(peak * V(v) * U(u) + 1e-9)
// (the tiny addition keeps a product that is an integer in exact arithmetic from falling one
// below it), with exponential-square falls whose bases are chosen to land on the format's
// listed values:
//   window 1: peak 85 at row 18, column 15;
//     V(v) = (37/85)^((18 - v)^2 / 18^2) above row 18, (40/85)^((v - 18)^2 / 17^2) below,
//     so column 15 falls to 37 at row 0 and 40 at row 35;
//     U(u) = 0.58^((u - 15)^2 / 15^2), so the corners are floor(37 * 0.58) = 21 at the top and
//     floor(40 * 0.58) = 23 at the bottom. The peak is the only 85.
//   window 2: peak 56, flat over rows 15..21;
//     V(v) = 1 on rows 15..21, (30.5/42)^((15 - v)^2 / 15^2) above, (31.5/42)^((v - 21)^2 /
//     14^2) below; U(u) = 0.75^((u - 15)^2 / 15^2), so the corners are floor(30.5) = 30 at the
//     top and floor(31.5) = 31 at the bottom, and 56 stands on rows 15..21 of column 15.
// Column u and column 30 - u share (u - 15)^2, so both windows are left-right symmetric exactly.
constexpr int kGridCentreRow = 18;
constexpr int kGridCentreColumn = 15;
constexpr double kFloorSlack = 1e-9;

struct Bell {
    double peak;
    int plateau_top, plateau_bottom;  // rows where V = 1
    double top_base, bottom_base, side_base;
};
constexpr Bell kWindow1{85.0, kGridCentreRow, kGridCentreRow, 37.0 / 85.0, 40.0 / 85.0, 0.58};
constexpr Bell kWindow2{56.0, 15, 21, 30.5 / 42.0, 31.5 / 42.0, 0.75};

void build_window(const Bell& b, std::uint8_t (&w)[kCoreGridRows][kCoreGridColumns]) {
    const double top_reach = b.plateau_top;
    const double bottom_reach = kCoreGridRows - 1 - b.plateau_bottom;
    const double side_reach = kGridCentreColumn;
    for (int v = 0; v < kCoreGridRows; ++v) {
        double vertical = 1.0;
        if (v < b.plateau_top) {
            const double d = (b.plateau_top - v) / top_reach;
            vertical = std::pow(b.top_base, d * d);
        } else if (v > b.plateau_bottom) {
            const double d = (v - b.plateau_bottom) / bottom_reach;
            vertical = std::pow(b.bottom_base, d * d);
        }
        for (int u = 0; u < kCoreGridColumns; ++u) {
            const double d = (u - kGridCentreColumn) / side_reach;
            const double horizontal = std::pow(b.side_base, d * d);
            w[v][u] = static_cast<std::uint8_t>(std::floor(b.peak * vertical * horizontal + kFloorSlack));
        }
    }
}

// --- Core projection -------------------------------------------------------------------------
// A fixed pseudo-random projection with entries spread evenly over -6..6: the xorshift generator
// above, seeded with kCoreSeed, is stepped once per entry in row order and a draw d gives the
// entry (d mod 13) - 6. Row r weighs the C field with entries 0..1115 and the S field with
// 1116..2231. Entries of zero mean keep the sums of smooth, coherent fields (which a bell-weighted
// orientation field around a core is) far below the 2^23 where the element byte would wrap; a
// smooth basis such as low cosine frequencies would let a plain loop overflow the byte.
constexpr std::uint32_t kCoreSeed = 0x54564632u;  // "TVF2"
constexpr std::uint32_t kCoreEntryValues = 13;
constexpr int kCoreEntryLowest = -6;

void build_core_projection(DescriptorTables& t) {
    std::uint32_t state = kCoreSeed;
    for (int r = 0; r < kCoreElements; ++r) {
        for (int k = 0; k < kCoreFieldValues; ++k) {
            state = xorshift32(state);
            t.core_projection[r][k] =
                static_cast<std::int8_t>(static_cast<int>(state % kCoreEntryValues) + kCoreEntryLowest);
        }
    }
}

}  // namespace

const DirectionTable& direction_table() {
    static DirectionTable table;
    static std::once_flag once;
    std::call_once(once, [] { build_direction_table(table); });
    return table;
}

const DescriptorTables& descriptor_tables() {
    static DescriptorTables tables;
    static std::once_flag once;
    std::call_once(once, [] {
        build_feature_projection(tables);
        build_window(kWindow1, tables.core_window1);
        build_window(kWindow2, tables.core_window2);
        build_core_projection(tables);
    });
    return tables;
}

}  // namespace tmpl
