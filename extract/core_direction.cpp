#include "extract/core_direction.h"

#include <array>
#include <climits>
#include <cstdlib>

#include "extract/orientation_tables.h"

namespace extract {

namespace {
constexpr int kInnerRadiusSquared = 10;
constexpr int kOuterRadiusSquared = 624;
constexpr int kOuterRadius = 25;           // covers the outer radius
constexpr int kNearRadial = 30;            // orientation within 30 codes of the radial line
constexpr int kSpread = 3;                 // directions j - 3 .. j + 3 are averaged
constexpr int kMinCount = 3;               // a direction needs more pixels than this ...
constexpr int kMinSum = 30;                // ... and a summed difference above this

// Direction code (0..239) of the vector (dx, dy), y downwards.
int direction_code(int dx, int dy) {
    int ax = std::abs(dx);
    int ay = std::abs(dy);
    while (ax > kArctangentSize - 1 || ay > kArctangentSize - 1) ax >>= 1, ay >>= 1;
    int t = arctangent_table()[ay][ax];
    if (dx < 0) t = kOrientationSteps - t;
    if (dy < 0) t = kDirectionSteps - t;
    return t == kDirectionSteps ? 0 : t;
}
}  // namespace

int core_direction(ByteView orientation, int x0, int y0) {
    std::array<int, kDirectionSteps> sum{};
    std::array<int, kDirectionSteps> count{};
    for (int y = y0 - kOuterRadius; y <= y0 + kOuterRadius; ++y) {
        if (y < 0 || y >= orientation.height) continue;
        for (int x = x0 - kOuterRadius; x <= x0 + kOuterRadius; ++x) {
            if (x < 0 || x >= orientation.width) continue;
            const int dx = x - x0;
            const int dy = y - y0;
            const int d2 = dx * dx + dy * dy;
            if (d2 < kInnerRadiusSquared || d2 > kOuterRadiusSquared) continue;
            const int f = direction_code(dx, dy);
            const int g = f >= kOrientationSteps ? f - kOrientationSteps : f;
            const int h = orientation.at(x, y) & kOrientationMask;
            const int e = std::abs(h - g);  // plain difference, not taken round the half turn
            if (e < kNearRadial) {
                sum[f] += e;
                ++count[f];
            }
        }
    }
    int best = -1;
    int best_average = INT_MAX;
    for (int j = 0; j < kDirectionSteps; ++j) {
        int total = 0;
        int used = 0;
        for (int k = j - kSpread; k <= j + kSpread; ++k) {
            const int kk = (k + kDirectionSteps) % kDirectionSteps;
            if (count[kk] > kMinCount && sum[kk] > kMinSum) {
                total += sum[kk];
                ++used;
            }
        }
        if (used == 0) continue;
        const int average = total / used;
        if (average < best_average) {
            best_average = average;
            best = j;
        }
    }
    return best;
}

}  // namespace extract
