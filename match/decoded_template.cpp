#include "match/decoded_template.h"

#include <algorithm>
#include <cstring>

#include "template/finger_template.h"

namespace match {

namespace {
constexpr std::uint8_t kCompactCapacityByte = tmpl::kCompactCapacity;
constexpr int kScaledShortfall = 5;
constexpr int kSurelyBeyondSquared = (kNeighbourMaxDistance + kScaledShortfall) * (kNeighbourMaxDistance + kScaledShortfall);
// Squared distances grouped in bands of 1024 for finding a bound on the eighth nearest.
constexpr int kSquaredBandShift = 10;
constexpr int kSquaredBands = (kSurelyBeyondSquared >> kSquaredBandShift) + 1;
// The first, narrow x window of the neighbour search.
constexpr int kNarrowReach = 100;
}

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
        const tmpl::Minutia m = tmpl::unpack_entry(record + tmpl::kHeaderSize + tmpl::kEntrySize * i);
        t.minutiae[i] = {m.x, m.y, m.direction};
    }
    return kMatchOk;
}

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

namespace {

// Minutiae j != i within reach_x of minutia i on the x axis (and within the neighbour window),
// in ascending index, with their squared distances. Most minutiae fail: no jumps here.
// Within the window the table distance is at most 4.4 below the true one (kScaledShortfall),
// so a true distance above 225 is beyond 220 without a lookup.
int gather_near(const DecodedTemplate& t, int i, int reach_x, std::uint8_t* near, int* squared) {
    const DecodedMinutia& mi = t.minutiae[i];
    const IndexRange r = t.x_index.range(mi.x - reach_x, mi.x + reach_x);
    const int first = std::max(r.first, 0);
    const int last = std::min(r.last, t.count - 1);
    int count = 0;
    for (int j = first; j <= last; ++j) {
        const int dx = t.minutiae[j].x - mi.x;
        const int dy = t.minutiae[j].y - mi.y;
        const int sq = dx * dx + dy * dy;
        const int inside = (j != i) & (std::abs(dx) <= std::min(reach_x, kNeighbourWindowX)) &
                           (std::abs(dy) <= kNeighbourWindowY) & (sq <= kSurelyBeyondSquared);
        near[count] = static_cast<std::uint8_t>(j);
        squared[count] = sq;
        count += inside;
    }
    return count;
}

// A distance T that at least eight of the gathered minutiae do not exceed (they need not be
// the nearest eight): it bounds the distances of the eight that will be kept.
int eighth_bound(const MatcherTables& tables, const DecodedTemplate& t, int i,
                 const std::uint8_t* near, const int* squared, int count) {
    std::uint8_t band_count[kSquaredBands] = {};
    for (int c = 0; c < count; ++c) ++band_count[squared[c] >> kSquaredBandShift];
    int band = 0;
    for (int seen = 0; band < kSquaredBands; ++band) {
        seen += band_count[band];
        if (seen >= kNeighbourSlots) break;
    }
    const int below = (band + 1) << kSquaredBandShift;
    const DecodedMinutia& mi = t.minutiae[i];
    int bound = 0;
    for (int c = 0; c < count; ++c) {
        if (squared[c] >= below) continue;
        const DecodedMinutia& mj = t.minutiae[near[c]];
        bound = std::max(bound, dist(tables, mj.x - mi.x, mj.y - mi.y));
    }
    return bound;
}

bool descending_x(const DecodedTemplate& t) {
    for (int i = 1; i < t.count; ++i) {
        if (t.minutiae[i].x > t.minutiae[i - 1].x) return false;
    }
    return true;
}

}  // namespace

void build_neighbour_slots(const MatcherTables& tables, DecodedTemplate& t) {
    // With the minutiae in descending x an index range holds every minutia of its x window, so
    // a narrow window that already yields eight neighbours within T, with T + 5 inside it,
    // holds every neighbour that can be kept. Out of order, the wide window is searched as is.
    const bool sorted = descending_x(t);
    for (int i = 0; i < t.count; ++i) {
        const DecodedMinutia& mi = t.minutiae[i];
        NeighbourSlots& s = t.slots[i];
        std::memset(s.index, kEmptySlot, sizeof s.index);
        std::memset(s.relative_direction, 0xFF, sizeof s.relative_direction);
        std::memset(s.distance, 0xFF, sizeof s.distance);
        std::memset(s.relative_orientation, 0xFF, sizeof s.relative_orientation);
        int kept = 0;
        std::uint8_t near[kMaxMinutiae];
        int squared[kMaxMinutiae];
        int near_count = 0;
        // Only the eight nearest are kept: a candidate surely farther than the bound cannot
        // enter and needs no lookup. Visiting the rest in index order keeps the tie rule.
        int reach_squared = kSurelyBeyondSquared;
        bool narrow = false;
        if (sorted) {
            near_count = gather_near(t, i, kNarrowReach, near, squared);
            if (near_count >= kNeighbourSlots) {
                const int reach = eighth_bound(tables, t, i, near, squared, near_count) + kScaledShortfall;
                if (reach <= kNarrowReach) {
                    reach_squared = reach * reach;
                    narrow = true;
                }
            }
        }
        if (!narrow) {
            near_count = gather_near(t, i, kNeighbourIndexReach, near, squared);
            if (near_count > kNeighbourSlots) {
                const int reach = eighth_bound(tables, t, i, near, squared, near_count) + kScaledShortfall;
                reach_squared = std::min(reach_squared, reach * reach);
            }
        }
        for (int c = 0; c < near_count; ++c) {
            if (squared[c] > reach_squared) continue;
            const int j = near[c];
            const int dx = t.minutiae[j].x - mi.x;
            const int dy = t.minutiae[j].y - mi.y;
            // Unscaled, dist >= k exactly when the squared distance is at least k^2 - k + 1: a
            // full row of slots then needs no lookup for a neighbour that cannot enter it.
            if (kept == kNeighbourSlots && std::abs(dx) < kTableSide && std::abs(dy) < kTableSide) {
                const int k = s.distance[kNeighbourSlots - 1];
                if (dx * dx + dy * dy >= k * k - k + 1) continue;
            }
            const int d = dist(tables, dx, dy);
            if (d > kNeighbourMaxDistance) continue;
            // Before the first kept one that is strictly farther: equal distances keep the
            // earlier visited first.
            int at = 0;
            while (at < kept && s.distance[at] <= d) ++at;
            if (at >= kNeighbourSlots) continue;
            for (int k = std::min(kept, kNeighbourSlots - 1); k > at; --k) {
                s.index[k] = s.index[k - 1];
                s.distance[k] = s.distance[k - 1];
            }
            s.index[at] = static_cast<std::uint8_t>(j);
            s.distance[at] = d;
            if (kept < kNeighbourSlots) ++kept;
        }
        for (int k = 0; k < kept; ++k) {
            const DecodedMinutia& mj = t.minutiae[s.index[k]];
            s.relative_direction[k] = static_cast<std::uint8_t>(
                relative_direction(angle(tables, mj.x - mi.x, mj.y - mi.y), mi.direction));
            s.relative_orientation[k] = wrap(mj.direction - mi.direction);
        }
    }
}

}  // namespace match
