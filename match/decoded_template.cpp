// The decoded form and the x-index; the pair geometry and the neighbour slots each as a plain
// loop and as vector code that Highway compiles for every instruction set and picks at run
// time (this file is compiled once per instruction set through foreach_target).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "match/decoded_template.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#ifndef MATCH_DECODED_TEMPLATE_ONCE
#define MATCH_DECODED_TEMPLATE_ONCE
#include "match/decoded_template.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "template/finger_template.h"

namespace match {

namespace {
constexpr std::uint8_t kCompactCapacityByte = tmpl::kCompactCapacity;
constexpr int kKeyIndexBits = 8;
}  // namespace

std::int32_t decode_template(const std::uint8_t* record, DecodedTemplate& t) {
    t.count = tmpl::minutiae_count(record);
    t.centre_x = tmpl::centre_x(record);
    t.centre_y = tmpl::centre_y(record);
    t.capacity = tmpl::capacity_byte(record);
    if (t.count < kMinMinutiae) return kDecodeFewMinutiae;
    if (t.count > kMaxMinutiae) return kMatchManyB;
    if (t.capacity == kCompactCapacityByte) return kMatchCompactB;
    // 32 + 4 x 92 = 400: the last possible entry ends at the record's last byte.
    for (int i = 0; i < t.count; ++i) {
        const tmpl::Minutia m =
            tmpl::unpack_entry(record + tmpl::kHeaderSize + tmpl::kEntrySize * i);
        t.minutiae[i] = {m.x, m.y, m.direction};
    }
    return kMatchOk;
}

namespace {
bool descending_x(const DecodedTemplate& t) {
    for (int i = 1; i < t.count; ++i) {
        if (t.minutiae[i].x > t.minutiae[i - 1].x) return false;
    }
    return true;
}

}  // namespace

std::int32_t XIndex::at(int p) const {
    if (p < base) return entry[0];
    if (p - base >= size) return 0;
    return entry[p - base];
}

IndexRange XIndex::range(int x_lo, int x_hi) const {
    const int last_position = full_size - 1;
    const int lo = std::clamp(centre + x_lo, 0, last_position);
    // The entry just right of the window holds the largest index lying right of it, so the
    // window starts there. Position 0 also collects minutiae clamped from the left and beyond
    // the last position nothing is known: both start at 0.
    const int above = centre + x_hi + 1;
    const int first = (above >= 1 && above <= last_position) ? at(above) : 0;
    return {first, at(lo)};
}

void build_x_index(DecodedTemplate& t) {
    XIndex& xi = t.x_index;
    xi.centre = t.centre_x;
    xi.full_size = std::max(2 * t.centre_x, 1);
    xi.base = std::max(0, t.centre_x - kXIndexWindow / 2);
    xi.size = std::min(xi.full_size - xi.base, kXIndexWindow);
    std::fill(xi.entry, xi.entry + xi.size, -1);
    t.descending = descending_x(t);
    const int last_position = xi.full_size - 1;
    for (int i = 0; i < t.count; ++i) {
        const int p = std::clamp(xi.centre + t.minutiae[i].x, 0, last_position);
        xi.entry[p - xi.base] = i;  // |x| <= 511 keeps p inside the window
    }
    // Right to left: an empty entry takes its right neighbour's value; the full index's entries
    // beyond the window are all empty and so hold 0.
    std::int32_t right = 0;
    for (int k = xi.size - 1; k >= 0; --k) {
        if (xi.entry[k] < 0) xi.entry[k] = right;
        right = xi.entry[k];
    }
}

void build_pair_geometry_plain(const MatcherTables& tables, DecodedTemplate& t) {
    // One lookup serves both orders of a pair: the reversed vector has the same magnitudes, so
    // the same table entries, and only its signs differ.
    PairGeometry& g = t.pairs;
    for (int p = 0; p < t.count; ++p) {
        const DecodedMinutia& mp = t.minutiae[p];
        for (int q = 0; q <= p; ++q) {
            const DecodedMinutia& mq = t.minutiae[q];
            const int dx = mp.x - mq.x;
            const int dy = mp.y - mq.y;
            const ScaledLookup l = scaled_lookup(tables, dx, dy);
            const auto d = static_cast<std::uint16_t>(l.distance);
            g.distance[p][q] = d;
            g.distance[q][p] = d;
            g.relative_angle[p][q] = static_cast<std::uint8_t>(
                (direction_in_quadrant(l.quadrant_angle, dx, dy) - mp.direction + kDirectionSteps) &
                (kDirectionSteps - 1));
            g.relative_angle[q][p] = static_cast<std::uint8_t>(
                (direction_in_quadrant(l.quadrant_angle, -dx, -dy) - mq.direction +
                 kDirectionSteps) &
                (kDirectionSteps - 1));
        }
    }
}

namespace {

// The minutiae that the neighbour search of minutia i visits, by index: the x-index gives the
// range (for minutiae out of x order it hides some).
struct NeighbourRange {
    int first;
    int last;
};

NeighbourRange neighbour_range(const DecodedTemplate& t, int i) {
    const int x = t.minutiae[i].x;
    const IndexRange r = t.x_index.range(x - kNeighbourIndexReach, x + kNeighbourIndexReach);
    return {std::max(r.first, 0), std::min(r.last, t.count - 1)};
}

// The kept neighbours of one minutia as distance x 256 + index, nearest first. The minutiae are
// offered in ascending index, so a later one at the distance of a kept one sorts after it and
// among equal distances the earlier visited stays first. A candidate whose key is not below
// bound (the eighth kept one, or beyond the largest distance) cannot enter.
struct KeptNeighbours {
    std::uint32_t key_of[kNeighbourSlots];
    int held = 0;
    std::uint32_t bound = (kNeighbourMaxDistance + 1) << kKeyIndexBits;

    static std::uint32_t key(int distance, int j) {
        return static_cast<std::uint32_t>(distance) << kKeyIndexBits |
               static_cast<std::uint32_t>(j);
    }

    // Minutia j at key (below bound, j != i) enters when it lies within the search window.
    void offer(const DecodedTemplate& t, int i, int j, std::uint32_t k) {
        if (std::abs(t.minutiae[j].x - t.minutiae[i].x) > kNeighbourWindowX ||
            std::abs(t.minutiae[j].y - t.minutiae[i].y) > kNeighbourWindowY)
            return;
        int at = held < kNeighbourSlots ? held : kNeighbourSlots - 1;
        while (at > 0 && key_of[at - 1] > k) {
            key_of[at] = key_of[at - 1];
            --at;
        }
        key_of[at] = k;
        if (held < kNeighbourSlots) ++held;
        if (held == kNeighbourSlots) bound = key_of[kNeighbourSlots - 1];
    }

    // Slots of minutia i: the kept ones, then empty slots (every byte all ones).
    void write_slots(DecodedTemplate& t, int i) const {
        const DecodedMinutia& mi = t.minutiae[i];
        NeighbourSlots& s = t.slots[i];
        std::memset(s.index, kEmptySlot, sizeof s.index);
        std::memset(s.relative_direction, 0xFF, sizeof s.relative_direction);
        std::memset(s.distance, 0xFF, sizeof s.distance);
        std::memset(s.relative_orientation, 0xFF, sizeof s.relative_orientation);
        for (int k = 0; k < held; ++k) {
            const int j = static_cast<int>(key_of[k] & ((1u << kKeyIndexBits) - 1));
            const DecodedMinutia& mj = t.minutiae[j];
            s.index[k] = static_cast<std::uint8_t>(j);
            s.distance[k] = static_cast<std::int32_t>(key_of[k] >> kKeyIndexBits);
            // The pair geometry holds the vector from i to j seen from j; seen from i it is
            // turned by the difference of the two directions.
            s.relative_direction[k] = static_cast<std::uint8_t>(
                (t.pairs.relative_angle[j][i] + mj.direction - mi.direction + kDirectionSteps) &
                (kDirectionSteps - 1));
            s.relative_orientation[k] = wrap(mj.direction - mi.direction);
        }
    }
};

}  // namespace

void build_neighbour_slots_plain(DecodedTemplate& t) {
    const PairGeometry& g = t.pairs;
    for (int i = 0; i < t.count; ++i) {
        const NeighbourRange r = neighbour_range(t, i);
        KeptNeighbours kept;
        for (int j = r.first; j <= r.last; ++j) {
            const std::uint32_t key = kept.key(g.distance[i][j], j);
            if (key >= kept.bound || j == i) continue;
            kept.offer(t, i, j, key);
        }
        kept.write_slots(t, i);
    }
}

}  // namespace match
#endif  // MATCH_DECODED_TEMPLATE_ONCE

// The vector forms: compiled once per instruction set, chosen at run time.
HWY_BEFORE_NAMESPACE();
namespace match {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void BuildPairGeometry(const MatcherTables& tables, DecodedTemplate& t) {
    const hn::CappedTag<std::int32_t, kPairLanes> d;
    const hn::Rebind<float, decltype(d)> df;
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    const hn::Rebind<std::uint16_t, decltype(d)> d16;
    const int lanes = static_cast<int>(hn::Lanes(d));
    // Positions and directions as rows padded to whole vectors; the padding lanes compute
    // values that land in the rows' padding.
    HWY_ALIGN std::int32_t xs[kPairStride] = {};
    HWY_ALIGN std::int32_t ys[kPairStride] = {};
    for (int q = 0; q < t.count; ++q) {
        xs[q] = t.minutiae[q].x;
        ys[q] = t.minutiae[q].y;
    }
    // v / 150 for v up to 1022 by a multiply and a shift; the scale factor is then
    // max(|dx| / 150, |dy| / 150) + 1, which is 1 inside the tables. The scaled magnitudes are
    // whole quotients of numbers below 2^10 by 1..7, which single precision gives exactly.
    const auto per_side = hn::Set(d, 437);
    const auto one = hn::Set(d, 1);
    const auto side = hn::Set(d, kTableSide);
    const auto low_byte = hn::Set(d, 0xFF);
    const auto zero = hn::Zero(d);
    const auto half_turn = hn::Set(d, kHalfTurn);
    const auto turn = hn::Set(d, kDirectionSteps);
    const auto turn_mask = hn::Set(d, kDirectionSteps - 1);
    for (int p = 0; p < t.count; ++p) {
        const auto xp = hn::Set(d, t.minutiae[p].x);
        const auto yp = hn::Set(d, t.minutiae[p].y);
        const auto own = hn::Set(d, t.minutiae[p].direction);
        for (int q0 = 0; q0 < t.count; q0 += lanes) {
            const auto dx = hn::Sub(xp, hn::Load(d, xs + q0));
            const auto dy = hn::Sub(yp, hn::Load(d, ys + q0));
            const auto ax = hn::Abs(dx);
            const auto ay = hn::Abs(dy);
            const auto f = hn::Add(hn::Max(hn::ShiftRight<16>(hn::Mul(ax, per_side)),
                                           hn::ShiftRight<16>(hn::Mul(ay, per_side))),
                                   one);
            const auto ff = hn::ConvertTo(df, f);
            const auto sx = hn::ConvertTo(d, hn::Div(hn::ConvertTo(df, ax), ff));
            const auto sy = hn::ConvertTo(d, hn::Div(hn::ConvertTo(df, ay), ff));
            const auto entry =
                hn::GatherIndex(d, tables.angle_distance, hn::Add(hn::Mul(sx, side), sy));
            const auto b = hn::And(entry, low_byte);
            const auto distance = hn::Mul(f, hn::ShiftRight<8>(entry));
            auto e = hn::IfThenElse(hn::Lt(dx, zero), hn::Sub(half_turn, b), b);
            e = hn::IfThenElse(hn::Lt(dy, zero), hn::Sub(turn, e), e);
            const auto relative = hn::And(hn::Add(hn::Sub(e, own), turn), turn_mask);
            hn::StoreU(hn::DemoteTo(d8, relative), d8, &t.pairs.relative_angle[p][q0]);
            hn::StoreU(hn::DemoteTo(d16, distance), d16, &t.pairs.distance[p][q0]);
        }
    }
}

void BuildNeighbourSlots(DecodedTemplate& t) {
    const hn::CappedTag<std::int32_t, kPairLanes> d;
    const hn::Rebind<std::uint16_t, decltype(d)> d16;
    const int lanes = static_cast<int>(hn::Lanes(d));
    HWY_ALIGN std::int32_t xs[kPairStride] = {};
    HWY_ALIGN std::int32_t ys[kPairStride] = {};
    for (int j = 0; j < t.count; ++j) {
        xs[j] = t.minutiae[j].x;
        ys[j] = t.minutiae[j].y;
    }
    // Every candidate's key (distance x 256 + index, unique) in one row, with no key where the
    // rule excludes the minutia; the eight smallest keys, smallest first, are the slots.
    constexpr std::int32_t kNoKey = INT32_MAX;
    HWY_ALIGN std::int32_t keys[kPairStride];
    const auto no_key = hn::Set(d, kNoKey);
    const auto window_x = hn::Set(d, kNeighbourWindowX);
    const auto window_y = hn::Set(d, kNeighbourWindowY);
    const auto farthest = hn::Set(d, kNeighbourMaxDistance);
    for (int i = 0; i < t.count; ++i) {
        const NeighbourRange r = neighbour_range(t, i);
        KeptNeighbours kept;
        if (r.first <= r.last) {
            // Whole vectors from a multiple of the lane count stay inside the padded rows.
            const int begin = r.first - r.first % lanes;
            const std::uint16_t* row = t.pairs.distance[i];
            const auto first = hn::Set(d, r.first);
            const auto last = hn::Set(d, r.last);
            const auto self = hn::Set(d, i);
            const auto xi = hn::Set(d, t.minutiae[i].x);
            const auto yi = hn::Set(d, t.minutiae[i].y);
            for (int j0 = begin; j0 <= r.last; j0 += lanes) {
                const auto j = hn::Iota(d, j0);
                const auto distance = hn::PromoteTo(d, hn::LoadU(d16, row + j0));
                const auto dx = hn::Abs(hn::Sub(hn::Load(d, xs + j0), xi));
                const auto dy = hn::Abs(hn::Sub(hn::Load(d, ys + j0), yi));
                auto ok = hn::And(hn::Not(hn::Lt(j, first)), hn::Not(hn::Gt(j, last)));
                ok = hn::AndNot(hn::Eq(j, self), ok);
                ok = hn::AndNot(hn::Gt(distance, farthest), ok);
                ok = hn::AndNot(hn::Or(hn::Gt(dx, window_x), hn::Gt(dy, window_y)), ok);
                const auto key = hn::Or(hn::ShiftLeft<kKeyIndexBits>(distance), j);
                hn::Store(hn::IfThenElse(ok, key, no_key), d, keys + j0);
            }
            for (; kept.held < kNeighbourSlots; ++kept.held) {
                auto smallest = no_key;
                for (int j0 = begin; j0 <= r.last; j0 += lanes) {
                    smallest = hn::Min(smallest, hn::Load(d, keys + j0));
                }
                const std::int32_t k = hn::GetLane(hn::MinOfLanes(d, smallest));
                if (k == kNoKey) break;
                kept.key_of[kept.held] = static_cast<std::uint32_t>(k);
                keys[k & ((1 << kKeyIndexBits) - 1)] = kNoKey;
            }
        }
        kept.write_slots(t, i);
    }
}

const char* TargetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace match
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace match {

HWY_EXPORT(BuildPairGeometry);
HWY_EXPORT(BuildNeighbourSlots);
HWY_EXPORT(TargetName);

void build_pair_geometry(const MatcherTables& tables, DecodedTemplate& t) {
    HWY_DYNAMIC_DISPATCH(BuildPairGeometry)(tables, t);
}

void build_neighbour_slots(DecodedTemplate& t) { HWY_DYNAMIC_DISPATCH(BuildNeighbourSlots)(t); }

const char* vector_target_name() { return HWY_DYNAMIC_DISPATCH(TargetName)(); }

}  // namespace match
#endif  // HWY_ONCE
