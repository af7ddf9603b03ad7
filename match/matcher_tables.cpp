/*
 * Fills and hands out the one process-wide set of matcher tables. build_matcher_tables works in
 * dependency order: the shared geometry and the tolerances come first, because the packed tables
 * further down are computed from them through tolerance and angle_entry. angle_diagonal_ok
 * inspects a filled set. Readers get the set as const, while detail gives a writable reference to
 * the same object.
 */
#include "match/matcher_tables.h"

#include <algorithm>
#include <cstring>

#include "template/geometry_tables.h"

namespace match {

namespace {
MatcherTables g_tables;

constexpr int kAngleWeights[kAngleWeightEntries] = {10, 9, 7, 5, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1};
constexpr int kSlotWindow[kSlotWindowEntries] = {7, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5};
constexpr int kDistanceWeightTop = 10;
constexpr int kDistanceWeightStep = 3;
}  // namespace

void build_matcher_tables(MatcherTables& t) {
    // Distance and angle come from the tables that template assembly shares, copied beside the
    // matcher's own so that one comparison reads one block of memory.
    const tmpl::GeometryTables& g = tmpl::geometry_tables();
    // The copies take their length from the destination, so equal sizes keep them from reading
    // past the source.
    static_assert(sizeof t.distance == sizeof g.distance && sizeof t.angle == sizeof g.angle);
    std::memcpy(t.distance, g.distance, sizeof t.distance);
    std::memcpy(t.angle, g.angle, sizeof t.angle);
    for (int k = 0; k < kToleranceEntries; ++k) t.tolerance[k] = tolerance_rule(k);
    for (int d = 0; d < kAngleWeightEntries; ++d) t.angle_weight[d] = kAngleWeights[d];
    for (int d = 0; d < kDistanceWeightEntries; ++d) {
        // Integer division gives steps of three: d = 29 yields 10 - 9 = 1, so no entry falls to 0.
        t.distance_weight[d] = kDistanceWeightTop - d / kDistanceWeightStep;
    }
    for (int s = 0; s < kSlotWindowEntries; ++s) t.slot_window[s] = kSlotWindow[s];
    for (int d = 0; d < kSlotDistances; ++d) {
        const int displacement = std::min(tolerance(t, d), kSlotDisplacementCap);
        // The low byte is at most 22 (d = 220), so it cannot run into the angle above it. At d =
        // 100 the tolerance 38 is capped to 25, angle_entry(100, 25) is 4, and the entry is 4 x
        // 256 + 10 = 1034.
        t.slot_tolerance[d] = angle_entry(t, d, displacement) << 8 |
                              std::max(d / kDistanceToleranceDivisor, kMinDistanceTolerance);
    }
    static_assert(kAngleWeightEntries <= sizeof t.angle_weight_bytes &&
                  kDistanceWeightEntries <= sizeof t.distance_weight_bytes);
    std::memset(t.angle_weight_bytes, 0, sizeof t.angle_weight_bytes);
    std::memset(t.distance_weight_bytes, 0, sizeof t.distance_weight_bytes);
    for (int d = 0; d < kAngleWeightEntries; ++d)
        t.angle_weight_bytes[d] = static_cast<std::uint8_t>(t.angle_weight[d]);
    for (int d = 0; d < kDistanceWeightEntries; ++d)
        t.distance_weight_bytes[d] = static_cast<std::uint8_t>(t.distance_weight[d]);
    for (int i = 0; i < kTableSide; ++i) {
        for (int j = 0; j < kTableSide; ++j) {
            t.angle_distance[i * kTableSide + j] = t.angle[i][j] | t.distance[i][j] << 8;
        }
    }
    for (int d = 0; d < kSupportDistances; ++d) {
        const int displacement = std::min(tolerance(t, d), kSupportDisplacementCap);
        t.support_tolerance[d] = displacement | angle_entry(t, d, displacement) << 8;
    }
}

bool angle_diagonal_ok(const MatcherTables& t) {
    // Static storage starts at zero, so process-wide tables that were never filled already fail at
    // k = 0.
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
