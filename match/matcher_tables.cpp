#include "match/matcher_tables.h"

#include <cmath>
#include <numbers>

namespace match {

namespace {
MatcherTables g_tables;

// The vertical column keeps the value the tables have always had: 31 up to 30 pixels, 32 beyond.
constexpr int kVerticalShortLimit = 30;
constexpr int kVerticalShort = 31;
constexpr int kVerticalLong = 32;
constexpr int kAngleWeights[kAngleWeightEntries] = {10, 9, 7, 5, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1};
constexpr int kSlotWindow[kSlotWindowEntries] = {7, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5};

// round(sqrt(n)) with halves rounding up, in integers: r rounds up when n > r^2 + r.
int rounded_root(int n) {
    int r = static_cast<int>(std::sqrt(static_cast<double>(n)));
    while (r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return n > r * r + r ? r + 1 : r;
}
}  // namespace

void build_matcher_tables(MatcherTables& t) {
    for (int i = 0; i < kTableSide; ++i) {
        for (int j = 0; j < kTableSide; ++j) {
            t.distance[i][j] = static_cast<std::uint8_t>(rounded_root(i * i + j * j));
            int a;
            if (i == 0) {
                a = j == 0 ? kDiagonalAngle : (j <= kVerticalShortLimit ? kVerticalShort : kVerticalLong);
            } else {
                const double ratio = static_cast<double>(j) / static_cast<double>(i);
                a = static_cast<int>(std::floor(std::atan(ratio) * kHalfTurn / std::numbers::pi));
            }
            t.angle[i][j] = static_cast<std::uint8_t>(a);
        }
    }
    for (int k = 0; k < kToleranceEntries; ++k) t.tolerance[k] = tolerance_rule(k);
    for (int d = 0; d < kAngleWeightEntries; ++d) t.angle_weight[d] = kAngleWeights[d];
    for (int d = 0; d < kDistanceWeightEntries; ++d) t.distance_weight[d] = 10 - d / 3;
    for (int s = 0; s < kSlotWindowEntries; ++s) t.slot_window[s] = kSlotWindow[s];
}

bool angle_diagonal_ok(const MatcherTables& t) {
    for (int k = 0; k < kTableSide; ++k) {
        if (t.angle[k][k] != kDiagonalAngle) return false;
    }
    return true;
}

const MatcherTables& matcher_tables() { return g_tables; }

namespace detail {
MatcherTables& mutable_matcher_tables() { return g_tables; }
}  // namespace detail

}  // namespace match
