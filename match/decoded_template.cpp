#include "match/decoded_template.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "template/finger_template.h"

namespace match {

namespace {
constexpr std::uint8_t kCompactCapacityByte = tmpl::kCompactCapacity;
constexpr int kScaledShortfall = 5;
constexpr int kSurelyBeyondSquared =
    (kNeighbourMaxDistance + kScaledShortfall) * (kNeighbourMaxDistance + kScaledShortfall);
// Squared distances grouped in bands of 1024 for finding a bound on the eighth nearest.
constexpr int kSquaredBandShift = 10;
constexpr int kSquaredBands = (kSurelyBeyondSquared >> kSquaredBandShift) + 1;
// The first, narrow x window of the neighbour search.
constexpr int kNarrowReach = 100;
constexpr int kFartherThanAny = 1 << 30;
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

void build_pair_geometry(const MatcherTables& tables, DecodedTemplate& t) {
    // One lookup serves both orders of a pair: the reversed vector has the same magnitudes, so
    // the same table entries, and only its signs differ.
    auto direction_of = [](int b, int dx, int dy) {
        const int e = dx < 0 ? kHalfTurn - b : b;
        return dy < 0 ? kDirectionSteps - e : e;
    };
    PairGeometry& g = t.pairs;
    for (int p = 0; p < t.count; ++p) {
        const DecodedMinutia& mp = t.minutiae[p];
        for (int q = 0; q <= p; ++q) {
            const DecodedMinutia& mq = t.minutiae[q];
            const int dx = mp.x - mq.x;
            const int dy = mp.y - mq.y;
            int ax = std::abs(dx);
            int ay = std::abs(dy);
            int f = 1;
            if (ax >= kTableSide || ay >= kTableSide) {
                f = table_scale(ax, ay);
                ax = divide_by_scale(ax, f);
                ay = divide_by_scale(ay, f);
            }
            const int b = tables.angle[ax][ay];
            const auto d = static_cast<std::uint16_t>(f * tables.distance[ax][ay]);
            g.distance[p][q] = d;
            g.distance[q][p] = d;
            g.relative_angle[p][q] = static_cast<std::uint8_t>(
                (direction_of(b, dx, dy) - mp.direction + kDirectionSteps) & (kDirectionSteps - 1));
            g.relative_angle[q][p] = static_cast<std::uint8_t>(
                (direction_of(b, -dx, -dy) - mq.direction + kDirectionSteps) &
                (kDirectionSteps - 1));
        }
    }
}

namespace {

// Positions as 16-bit rows (|x|, |y| <= 511), so that the scan reads eight minutiae at a time;
// the rows have room to read past the last minutia.
inline constexpr int kScanWidth = 8;
struct PositionRows {
    alignas(16) std::int16_t x[kMaxMinutiae + kScanWidth];
    alignas(16) std::int16_t y[kMaxMinutiae + kScanWidth];
};

void fill_position_rows(const DecodedTemplate& t, PositionRows& p) {
    std::memset(&p, 0, sizeof p);
    for (int i = 0; i < t.count; ++i) {
        p.x[i] = static_cast<std::int16_t>(t.minutiae[i].x);
        p.y[i] = static_cast<std::int16_t>(t.minutiae[i].y);
    }
}

// Minutiae j != i within reach_x of minutia i on the x axis (and within the neighbour window),
// in ascending index, with their squared distances, counted per band of squared distance.
// Within the window the table distance is at most 4.4 below the true one (kScaledShortfall),
// so a true distance above 225 is beyond 220 without a lookup.
int gather_near(const DecodedTemplate& t, const PositionRows& p, int i, int reach_x,
                std::uint8_t* near, int* squared, std::uint8_t* band_count) {
    const DecodedMinutia& mi = t.minutiae[i];
    const IndexRange r = t.x_index.range(mi.x - reach_x, mi.x + reach_x);
    const int first = std::max(r.first, 0);
    const int last = std::min(r.last, t.count - 1);
    const int reach = std::min(reach_x, kNeighbourWindowX);
    std::memset(band_count, 0, kSquaredBands);
    int count = 0;
#if defined(__SSE2__)
    // Most minutiae fail: the tests give a lane mask and only the passing lanes are visited.
    const __m128i xi = _mm_set1_epi16(static_cast<std::int16_t>(mi.x));
    const __m128i yi = _mm_set1_epi16(static_cast<std::int16_t>(mi.y));
    const __m128i reach_x16 = _mm_set1_epi16(static_cast<std::int16_t>(reach));
    const __m128i reach_y16 = _mm_set1_epi16(kNeighbourWindowY);
    const __m128i beyond = _mm_set1_epi32(kSurelyBeyondSquared);
    const __m128i zero = _mm_setzero_si128();
    alignas(16) std::int32_t sq[kScanWidth];
    for (int j0 = first; j0 <= last; j0 += kScanWidth) {
        const __m128i dx =
            _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p.x + j0)), xi);
        const __m128i dy =
            _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p.y + j0)), yi);
        const __m128i adx = _mm_max_epi16(dx, _mm_sub_epi16(zero, dx));
        const __m128i ady = _mm_max_epi16(dy, _mm_sub_epi16(zero, dy));
        const __m128i lo = _mm_unpacklo_epi16(dx, dy);
        const __m128i hi = _mm_unpackhi_epi16(dx, dy);
        const __m128i sq_lo = _mm_madd_epi16(lo, lo);
        const __m128i sq_hi = _mm_madd_epi16(hi, hi);
        __m128i fail =
            _mm_or_si128(_mm_cmpgt_epi16(adx, reach_x16), _mm_cmpgt_epi16(ady, reach_y16));
        fail = _mm_or_si128(
            fail, _mm_packs_epi32(_mm_cmpgt_epi32(sq_lo, beyond), _mm_cmpgt_epi32(sq_hi, beyond)));
        unsigned lanes =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(fail, fail))) & 0xFFu;
        if (last - j0 < kScanWidth - 1) lanes &= (1u << (last - j0 + 1)) - 1;
        if (i >= j0 && i < j0 + kScanWidth) lanes &= ~(1u << (i - j0));
        if (lanes == 0) continue;
        _mm_store_si128(reinterpret_cast<__m128i*>(sq), sq_lo);
        _mm_store_si128(reinterpret_cast<__m128i*>(sq + 4), sq_hi);
        for (; lanes != 0; lanes &= lanes - 1) {
            const int c = std::countr_zero(lanes);
            near[count] = static_cast<std::uint8_t>(j0 + c);
            squared[count] = sq[c];
            ++band_count[sq[c] >> kSquaredBandShift];
            ++count;
        }
    }
#else
    for (int j = first; j <= last; ++j) {
        const int dx = p.x[j] - mi.x;
        const int dy = p.y[j] - mi.y;
        const int sq = dx * dx + dy * dy;
        if (j == i || std::abs(dx) > reach || std::abs(dy) > kNeighbourWindowY ||
            sq > kSurelyBeyondSquared)
            continue;
        near[count] = static_cast<std::uint8_t>(j);
        squared[count] = sq;
        ++band_count[sq >> kSquaredBandShift];
        ++count;
    }
#endif
    return count;
}

// A distance T that at least eight of the gathered minutiae do not exceed (they need not be
// the nearest eight): it bounds the distances of the eight that will be kept. It is taken
// from the squared lengths, without a lookup: within the neighbour reach a table distance is
// never above the rounded-up true length, and kTableAbove keeps a margin. T may so lie a
// little above the largest table distance, which only lets a few more minutiae through to
// the exact comparison.
constexpr int kTableAbove = 2;

int eighth_bound(const int* squared, int count, const std::uint8_t* band_count) {
    int band = 0;
    for (int seen = 0; band < kSquaredBands; ++band) {
        seen += band_count[band];
        if (seen >= kNeighbourSlots) break;
    }
    const int below = (band + 1) << kSquaredBandShift;
    int largest = 0;
    for (int c = 0; c < count; ++c) {
        const int sq = squared[c];
        largest = std::max(largest, sq < below ? sq : 0);
    }
    return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(largest)))) + kTableAbove;
}

}  // namespace

void build_neighbour_slots(const MatcherTables& tables, DecodedTemplate& t) {
    // With the minutiae in descending x an index range holds every minutia of its x window, so
    // a narrow window that already yields eight neighbours within T, with T + 5 inside it,
    // holds every neighbour that can be kept. Out of order, the wide window is searched as is.
    const bool sorted = t.descending;
    PositionRows rows;
    fill_position_rows(t, rows);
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
        std::uint8_t band_count[kSquaredBands];
        int near_count = 0;
        // Only the eight nearest are kept: a candidate surely farther than the bound cannot
        // enter and needs no lookup. Visiting the rest in index order keeps the tie rule.
        int reach_squared = kSurelyBeyondSquared;
        bool narrow = false;
        if (sorted) {
            near_count = gather_near(t, rows, i, kNarrowReach, near, squared, band_count);
            if (near_count >= kNeighbourSlots) {
                const int reach = eighth_bound(squared, near_count, band_count) + kScaledShortfall;
                if (reach <= kNarrowReach) {
                    reach_squared = reach * reach;
                    narrow = true;
                }
            }
        }
        if (!narrow) {
            near_count = gather_near(t, rows, i, kNeighbourIndexReach, near, squared, band_count);
            if (near_count > kNeighbourSlots) {
                const int reach = eighth_bound(squared, near_count, band_count) + kScaledShortfall;
                reach_squared = std::min(reach_squared, reach * reach);
            }
        }
        // The kept ones as distance x 256 + index in a fixed row of eight, nearest first; places
        // not yet filled read as farther than any.
        alignas(16) std::int32_t kept_key[kNeighbourSlots];
        for (int k = 0; k < kNeighbourSlots; ++k) kept_key[k] = kFartherThanAny;
        for (int c = 0; c < near_count; ++c) {
            if (squared[c] > reach_squared) continue;
            const int j = near[c];
            const int dx = t.minutiae[j].x - mi.x;
            const int dy = t.minutiae[j].y - mi.y;
            // Unscaled, dist >= k exactly when the squared distance is at least k^2 - k + 1: a
            // full row of slots then needs no lookup for a neighbour that cannot enter it.
            if (kept == kNeighbourSlots && std::abs(dx) < kTableSide && std::abs(dy) < kTableSide) {
                const int k = kept_key[kNeighbourSlots - 1] >> kKeyIndexBits;
                if (dx * dx + dy * dy >= k * k - k + 1) continue;
            }
            const int d = dist(tables, dx, dy);
            if (d > kNeighbourMaxDistance) continue;
            // Before the first kept one that is strictly farther: equal distances keep the
            // earlier visited first. The row is in ascending distance, so that place is the
            // number of kept ones not farther.
            const int limit = (d + 1) << kKeyIndexBits;
#if defined(__SSE2__)
            const __m128i l = _mm_set1_epi32(limit);
            const __m128i near_lo =
                _mm_cmplt_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(kept_key)), l);
            const __m128i near_hi =
                _mm_cmplt_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(kept_key + 4)), l);
            // The row is sorted, so the lanes below the limit are the first ones.
            const unsigned below =
                static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(near_lo))) |
                static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(near_hi))) << 4;
            const int at = std::countr_zero(~below);
#else
            int at = 0;
            for (int k = 0; k < kNeighbourSlots; ++k) at += kept_key[k] < limit;
#endif
            if (at >= kNeighbourSlots) continue;
            for (int k = kNeighbourSlots - 1; k > 0; --k) {
                kept_key[k] = k > at ? kept_key[k - 1] : kept_key[k];
            }
            kept_key[at] = d << kKeyIndexBits | j;
            if (kept < kNeighbourSlots) ++kept;
        }
        for (int k = 0; k < kept; ++k) {
            s.index[k] = static_cast<std::uint8_t>(kept_key[k] & ((1 << kKeyIndexBits) - 1));
            s.distance[k] = kept_key[k] >> kKeyIndexBits;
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
