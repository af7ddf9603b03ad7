// The boundary fraction is compiled for every instruction set that Highway compiles
// (foreach_target re-includes this file once per target): its counting loops vectorise with the
// widest vectors the processor has.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "extract/frame_measures.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#ifndef EXTRACT_FRAME_MEASURES_ONCE
#define EXTRACT_FRAME_MEASURES_ONCE
#include "extract/frame_measures.h"

#include <algorithm>
#include <vector>

#include "extract/orientation_tables.h"

namespace extract::frame_detail {
// With binary values 0 and 200, a 3 x 3 sum in 9..1791 means 1 to 8 of the nine pixels are not
// ridge.
constexpr int kMixedLow = 9;
constexpr int kMixedHigh = 1791;
}  // namespace extract::frame_detail
#endif  // EXTRACT_FRAME_MEASURES_ONCE

HWY_BEFORE_NAMESPACE();
namespace extract::HWY_NAMESPACE {
using namespace frame_detail;

std::uint8_t BoundaryFraction(ByteView orientation, ByteView binary) {
    long long foreground = 0;
    long long mixed = 0;
    const int w = binary.width;
    std::vector<int> column(static_cast<std::size_t>(std::max(w, 0)));
    // inside[x]: pixel x of the row has an orientation. Counted with masks rather than
    // branches, so that the counting loop vectorises.
    std::vector<int> inside(static_cast<std::size_t>(std::max(w, 0)));
    for (int y = 1; y <= binary.height - 2; ++y) {
        const std::uint8_t* up = binary.row(y - 1);
        const std::uint8_t* mid = binary.row(y);
        const std::uint8_t* down = binary.row(y + 1);
        const std::uint8_t* orow = orientation.row(y / 2);
        for (int x = 0; x < w; ++x) column[x] = up[x] + mid[x] + down[x];
        for (int u = 0; 2 * u + 2 <= w; ++u) {
            const int has_orientation = orow[u] < kOrientationSteps;
            inside[2 * u] = has_orientation;
            inside[2 * u + 1] = has_orientation;
        }
        int row_foreground = 0;
        int row_mixed = 0;
        for (int x = 1; x <= w - 2; ++x) {
            const int s = column[x - 1] + column[x] + column[x + 1];
            row_foreground += inside[x];
            row_mixed += inside[x] & (s >= kMixedLow) & (s <= kMixedHigh);
        }
        foreground += row_foreground;
        mixed += row_mixed;
    }
    if (foreground == 0) return 0;
    return static_cast<std::uint8_t>((255 * mixed / foreground) & 0xff);
}

}  // namespace extract::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace extract {

HWY_EXPORT(BoundaryFraction);

std::uint8_t boundary_fraction(ByteView orientation, ByteView binary) {
    return HWY_DYNAMIC_DISPATCH(BoundaryFraction)(orientation, binary);
}

bool period_out_of_range(double& deviation) {
    if (deviation > kMaxPeriodDeviation) deviation = kMaxPeriodDeviation;
    const int score = static_cast<int>(10.0 * deviation + 20.0);
    return score > kPeriodScoreLimit;
}

}  // namespace extract
#endif  // HWY_ONCE
