// The matcher's lookup tables and geometry helpers. Distances and angles come from two
// 150 x 150 byte tables instead of square roots and arc tangents; vectors longer than the
// tables are scaled down by a whole factor first. Directions are in 1/128 of a turn.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace match {

inline constexpr int kTableSide = 150;
inline constexpr int kToleranceEntries = 725;
inline constexpr int kAngleWeightEntries = 14;
inline constexpr int kDistanceWeightEntries = 30;
inline constexpr int kSlotWindowEntries = 15;
inline constexpr int kDirectionSteps = 128;
inline constexpr int kHalfTurn = 64;
// Every diagonal entry of the angle table must read 16 (45 degrees); Init checks it.
inline constexpr int kDiagonalAngle = 16;

// The matcher's constants, fixed at initialisation.
inline constexpr int kNeighbourSlots = 8;
inline constexpr int kMinLocalScore = 10;
inline constexpr int kMinMatchedSlots = 2;
inline constexpr int kOrientationTolerance = 8;
inline constexpr int kAgreementDirection = 8;
inline constexpr int kAgreementDistance = 16;
inline constexpr int kAnchorTolerance = 10;
inline constexpr int kNeighbourhoodRadius = 150;
inline constexpr int kMinPairScore = 20;
inline constexpr int kAngleDifferenceLimit = 14;
inline constexpr int kDistanceDifferenceLimit = 30;
inline constexpr int kSupportDisplacementCap = 30;
// Distances below this one have their support tolerances in the tables (the vote's reach,
// 150 on each axis, gives at most 212).
inline constexpr int kSupportDistances = 256;
inline constexpr int kSlotDistances = 221;
inline constexpr int kSlotDisplacementCap = 25;  // pixels of displacement the angle tolerance allows
inline constexpr int kMinDistanceTolerance = 5;
inline constexpr int kDistanceToleranceDivisor = 10;

struct MatcherTables {
    std::uint8_t distance[kTableSide][kTableSide];
    std::uint8_t angle[kTableSide][kTableSide];
    std::int32_t tolerance[kToleranceEntries];
    std::int32_t angle_weight[kAngleWeightEntries];
    std::int32_t distance_weight[kDistanceWeightEntries];
    std::int32_t slot_window[kSlotWindowEntries];
    // angle[i][j] + 256 x distance[i][j] at i x 150 + j, as 32-bit entries for vector gathers.
    std::int32_t angle_distance[kTableSide * kTableSide];
    // Per distance d: the support vote's displacement t = min(tolerance(d), 30) and its angle
    // tolerance angle_entry(d, t) << 8, one 32-bit entry so that the vote gathers both for a
    // vector of voters at once.
    std::int32_t support_tolerance[kSupportDistances];
    // Per slot distance d (at most 220): the neighbour comparison's angle tolerance
    // angle_entry(d, min(tolerance(d), 25)) << 8 and its distance tolerance max(d / 10, 5).
    std::int32_t slot_tolerance[kSlotDistances];
    // The weights again as bytes (the rest 0), so that vector code looks up sixteen at a time
    // within a register instead of gathering from memory.
    alignas(16) std::uint8_t angle_weight_bytes[16];
    alignas(16) std::uint8_t distance_weight_bytes[32];
};

// Fills every table from its rule.
void build_matcher_tables(MatcherTables& t);
// True when every diagonal entry of the angle table is 16.
bool angle_diagonal_ok(const MatcherTables& t);

// The process-wide tables; valid once TemplateMatcher::Init has succeeded.
const MatcherTables& matcher_tables();
namespace detail {
MatcherTables& mutable_matcher_tables();
}

// The tolerance rule: 7 up to 10, then (35000 + 3500 k) / 10000; the table holds entries
// 0..724 and the rule itself answers beyond.
constexpr std::int32_t tolerance_rule(int k) { return k <= 10 ? 7 : (35000 + 3500 * k) / 10000; }

inline std::int32_t tolerance(const MatcherTables& t, int k) {
    return k < kToleranceEntries ? t.tolerance[k] : tolerance_rule(k);
}

// Brings a direction difference into -64..64 (applied once).
constexpr int wrap(int v) {
    if (v < -kHalfTurn) return v + kDirectionSteps;
    if (v > kHalfTurn) return v - kDirectionSteps;
    return v;
}

// |wrap(v)|, without branches: it depends only on v modulo 128.
constexpr int abs_wrap(int v) {
    const int u = v & (kDirectionSteps - 1);
    return u < kDirectionSteps - u ? u : kDirectionSteps - u;
}

// Scale factor that brings both magnitudes below the table side (1 when they already are).
inline int table_scale(int ax, int ay) {
    if (ax < kTableSide && ay < kTableSide) return 1;
    const int fx = ax / kTableSide + 1;
    const int fy = ay / kTableSide + 1;
    return fx > fy ? fx : fy;
}

// v / f for the small factors that positions give (a difference of two entries is at most
// 1022, so f <= 7), by multiplication with a rounded-up reciprocal: exact for v < 2^20 / 8.
inline constexpr int kReciprocalShift = 20;
inline constexpr int kMaxFastFactor = 8;
inline constexpr int kMaxFastMagnitude = (1 << kReciprocalShift) / kMaxFastFactor;
inline constexpr std::uint32_t kReciprocal[kMaxFastFactor + 1] = {
    0,
    (1u << kReciprocalShift),
    ((1u << kReciprocalShift) + 1) / 2,
    ((1u << kReciprocalShift) + 2) / 3,
    ((1u << kReciprocalShift) + 3) / 4,
    ((1u << kReciprocalShift) + 4) / 5,
    ((1u << kReciprocalShift) + 5) / 6,
    ((1u << kReciprocalShift) + 6) / 7,
    ((1u << kReciprocalShift) + 7) / 8,
};
inline int divide_by_scale(int v, int f) {
    if (f <= kMaxFastFactor && v < kMaxFastMagnitude) {
        return static_cast<int>((static_cast<std::uint64_t>(v) * kReciprocal[f]) >> kReciprocalShift);
    }
    return v / f;
}

inline int dist(const MatcherTables& t, int dx, int dy) {
    const int ax = std::abs(dx);
    const int ay = std::abs(dy);
    if (ax < kTableSide && ay < kTableSide) return t.distance[ax][ay];
    const int f = table_scale(ax, ay);
    return f * t.distance[divide_by_scale(ax, f)][divide_by_scale(ay, f)];
}

// Angle table entry for two non-negative magnitudes, scaled like dist but not multiplied back.
inline int angle_entry(const MatcherTables& t, int ax, int ay) {
    if (ax < kTableSide && ay < kTableSide) return t.angle[ax][ay];
    const int f = table_scale(ax, ay);
    return t.angle[divide_by_scale(ax, f)][divide_by_scale(ay, f)];
}

// Direction of the vector (dx, dy) in 0..128 (128 stands for 0).
inline int angle(const MatcherTables& t, int dx, int dy) {
    const int b = angle_entry(t, std::abs(dx), std::abs(dy));
    int e = dx < 0 ? kHalfTurn - b : b;
    if (dy < 0) e = kDirectionSteps - e;
    return e;
}

// Direction a minus direction d, reduced into 0..127 (equal values give 0).
constexpr int relative_direction(int a, int d) { return (a - d + kDirectionSteps) % kDirectionSteps; }

struct Polar {
    int relative_angle;
    int distance;
};

// The magnitudes of (dx, dy) looked up once, scaled down into the tables when they are beyond
// them: the first-quadrant angle and the length. The signs give the angle's quadrant.
struct ScaledLookup {
    int quadrant_angle;
    int distance;
};
inline ScaledLookup scaled_lookup(const MatcherTables& t, int dx, int dy) {
    int ax = std::abs(dx);
    int ay = std::abs(dy);
    int f = 1;
    if (ax >= kTableSide || ay >= kTableSide) {
        f = table_scale(ax, ay);
        ax = divide_by_scale(ax, f);
        ay = divide_by_scale(ay, f);
    }
    return {t.angle[ax][ay], f * t.distance[ax][ay]};
}

// The direction of (dx, dy) from its first-quadrant angle b, in 0..128.
constexpr int direction_in_quadrant(int b, int dx, int dy) {
    const int e = dx < 0 ? kHalfTurn - b : b;
    return dy < 0 ? kDirectionSteps - e : e;
}

// The vector (dx, dy) seen from direction d: angle and dist from one scaled lookup.
inline Polar polar(const MatcherTables& t, int dx, int dy, int d) {
    const ScaledLookup l = scaled_lookup(t, dx, dy);
    const int e = direction_in_quadrant(l.quadrant_angle, dx, dy);
    // e is in 0..128 and d a direction in 0..127: the sum is positive, so the mask gives the
    // same remainder without a signed division.
    return {(e - d + kDirectionSteps) & (kDirectionSteps - 1), l.distance};
}

// False when dist(dx, dy) surely differs from d by more than slack: the scaled lookups stay
// within 4.5 below and 1.5 above the true length, so a margin of 5 keeps every answer that
// dist could give within slack.
inline bool may_be_within(int dx, int dy, int d, int slack) {
    const int squared = dx * dx + dy * dy;
    const int above = d + slack + 5;
    if (squared > above * above) return false;
    const int below = d - slack - 5;
    return below <= 0 || squared >= below * below;
}

// The similarity term of one correspondence; the differences must be below their limits.
inline int similarity_term(const MatcherTables& t, int angle_diff1, int angle_diff2,
                           int distance_diff) {
    return t.angle_weight[angle_diff1] + t.angle_weight[angle_diff2] +
           t.distance_weight[distance_diff];
}

}  // namespace match
