/*
 * Checks the decoding, the x-index, the neighbour slots and the pair geometry of a decoded
 * template. The decoding tests hand-build raw records with record_with; the others pass points to
 * decoded and read the index, slots and pairs of the template it returns. Expected values are
 * either worked by hand or come from plain_index and plain_slots, which run on the same template
 * as the code under test. Where a test sorts or swaps its points, it does so to keep them in
 * descending x, the order in which an index range holds a whole x window. Random tests use fixed
 * seeds, so a failure repeats.
 */
#include "match/decoded_template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "match/testing/decoded_fixtures.h"
#include "template/finger_template.h"

namespace match {
namespace {

using testing::decoded;
using testing::Point;

// Builds a zero-filled record with the fixed centre (300, 290). The count byte is written as given
// and need not match the entries: a count of 8 with four entries leaves four all-zero ones, and a
// count of 93 can be tested without any.
std::vector<std::uint8_t> record_with(int count, int capacity, std::vector<std::array<std::uint8_t, 4>> entries) {
    std::vector<std::uint8_t> rec(tmpl::kStandardSize, 0);
    rec[tmpl::kOffsetCount] = static_cast<std::uint8_t>(count);
    tmpl::put_u16(&rec[tmpl::kOffsetCentreX], 300);
    tmpl::put_u16(&rec[tmpl::kOffsetCentreY], 290);
    rec[tmpl::kOffsetCapacity] = static_cast<std::uint8_t>(capacity);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entries take four bytes each from offset 32, so 92 of them end at 32 + 4 * 92 = 400.
        std::copy(entries[i].begin(), entries[i].end(), rec.begin() + 32 + 4 * static_cast<long>(i));
    }
    return rec;
}

TEST(DecodedTemplate, DecodesSignsNinthBitsAndDirection) {
    // In the last byte 0xF0 sets both signs and both ninth bits: 10 + 256 = 266 and 3 + 256 = 259,
    // both negative. 0xC0 holds the signs alone, so a negative zero decodes to 0. 0x30 holds the
    // ninth bits alone, giving 255 + 256 = 511, and 0x40 is the sign of y. The direction is the
    // first byte halved, so 0x51 and 0x50 both give 40.
    auto rec = record_with(8, 80,
                           {{0x51, 10, 3, 0xF0}, {0x50, 0, 0, 0xC0}, {0xFF, 255, 255, 0x30},
                            {0x00, 1, 2, 0x40}});
    // The template goes on the heap because its pair tables alone take tens of kilobytes.
    auto t = std::make_unique<DecodedTemplate>();
    ASSERT_EQ(decode_template(rec.data(), *t), kMatchOk);
    EXPECT_EQ(t->count, 8);
    EXPECT_EQ(t->centre_x, 300);
    EXPECT_EQ(t->centre_y, 290);
    const DecodedMinutia expect[] = {{-266, -259, 40}, {0, 0, 40}, {511, 511, 127}, {1, -2, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t->minutiae[i].x, expect[i].x) << i;
        EXPECT_EQ(t->minutiae[i].y, expect[i].y) << i;
        EXPECT_EQ(t->minutiae[i].direction, expect[i].direction) << i;
    }
}

TEST(DecodedTemplate, DecodingCodes) {
    struct Case {
        int count, capacity;
        std::int32_t rc;
    };
    // The case {255, 62} fixes the order of the tests: a capacity of 62 is refused with
    // kMatchCompactB when the count is valid, but a count that is too high is reported first.
    const Case cases[] = {
        {7, 80, kDecodeFewMinutiae}, {0, 80, kDecodeFewMinutiae}, {8, 80, kMatchOk},
        {92, 80, kMatchOk},          {93, 80, kMatchManyB},       {255, 62, kMatchManyB},
        {40, 62, kMatchCompactB},    {40, 0, kMatchOk},           {40, 255, kMatchOk},
    };
    for (const Case& c : cases) {
        // 400 bytes exactly: with 92 entries the last one ends at the record's last byte.
        auto rec = record_with(c.count, c.capacity, {});
        auto t = std::make_unique<DecodedTemplate>();
        EXPECT_EQ(decode_template(rec.data(), *t), c.rc) << c.count << " cap " << c.capacity;
    }
}

// The index as a plain array of 2c entries (c >= 1), for comparison.
std::vector<int> plain_index(const DecodedTemplate& t) {
    const int size = 2 * t.centre_x;
    std::vector<int> e(static_cast<std::size_t>(size), -1);
    for (int i = 0; i < t.count; ++i) {
        // Positions outside the index are clamped to its ends, and a later minutia overwrites an
        // earlier one at the same position, so the highest index wins.
        e[static_cast<std::size_t>(std::clamp(t.centre_x + t.minutiae[i].x, 0, size - 1))] = i;
    }
    // Runs from right to left so that the right neighbour is already final when an empty position
    // copies it; a run of empty positions thus takes the first filled one to its right.
    for (int p = size - 1; p >= 0; --p) {
        if (e[static_cast<std::size_t>(p)] < 0) e[static_cast<std::size_t>(p)] = p == size - 1 ? 0 : e[static_cast<std::size_t>(p) + 1];
    }
    return e;
}

// Centre 3 puts x = 2, 1, 1, -2 at positions 5, 4, 4, 1. Minutia 2 replaces 1 at position 4 and
// spreads down to 3 and 2, and minutia 3 spreads from 1 to 0.
TEST(XIndex, SmallExampleFollowsTheFillRules) {
    // Descending x with two minutiae at x = 1: the later one holds the entry.
    auto t = decoded({{2, 0, 0}, {1, 0, 0}, {1, 5, 0}, {-2, 0, 0}}, 3);
    // Positions 0..5 stand for x = -3..2; empty ones take their right neighbour.
    const int expect[6] = {3, 3, 2, 2, 2, 0};
    for (int p = 0; p < 6; ++p) EXPECT_EQ(t->x_index.at(p), expect[p]) << p;
    // Here x = -1 and -2 take positions 2 and 1, so positions 3 to 5 have no minutia at or to the
    // right of them.
    auto u = decoded({{-1, 0, 0}, {-2, 0, 0}}, 3);
    EXPECT_EQ(u->x_index.at(5), 0) << "an empty last entry holds 0";
    EXPECT_EQ(u->x_index.at(2), 0);
    EXPECT_EQ(u->x_index.at(1), 1);
}

TEST(XIndex, MatchesThePlainIndexForEveryCentre) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-511, 511);
    // Centres 512 and 513 lie on either side of the point where the held window starts to slide,
    // with a base of 0 and then 1. Centres 1 and 2 clamp minutiae to both ends, and 65535 is the
    // largest 16-bit centre.
    for (const int centre : {1, 2, 150, 300, 511, 512, 513, 700, 1500, 65535}) {
        std::vector<Point> ms;
        for (int i = 0; i < 60; ++i) ms.push_back({coord(rng), coord(rng), 0});
        ms.push_back(ms[5]);  // a shared x
        std::sort(ms.begin(), ms.end(), [](const Point& a, const Point& b) { return a.x > b.x; });
        auto t = decoded(ms, centre);
        const std::vector<int> plain = plain_index(*t);
        for (int p = 0; p < 2 * centre; ++p) {
            ASSERT_EQ(t->x_index.at(p), plain[static_cast<std::size_t>(p)]) << "centre " << centre << " p " << p;
        }
        // Every minutia inside a window lies in the range the index gives for it.
        std::uniform_int_distribution<int> lo(-700, 700);
        for (int w = 0; w < 200; ++w) {
            const int x_lo = lo(rng);
            // Half a draw from -700..700 plus 350 lies in 0..700, so x_hi is never below x_lo.
            const int x_hi = x_lo + lo(rng) / 2 + 350;
            const IndexRange r = t->x_index.range(x_lo, x_hi);
            // The range may hold extra indexes, as its callers check exact bounds; the test only
            // demands that no minutia of the window is left out.
            for (int i = 0; i < t->count; ++i) {
                if (t->minutiae[i].x < x_lo || t->minutiae[i].x > x_hi) continue;
                ASSERT_TRUE(i >= r.first && i <= r.last)
                    << "centre " << centre << " window " << x_lo << ".." << x_hi << " misses " << i;
            }
        }
    }
}

// This centre needs its own test because plain_index would have 2 * 0 entries and no position to
// clamp to. Inequalities are used since a range may reach past the minutiae.
TEST(XIndex, CentreZeroVisitsEveryMinutia) {
    auto t = decoded({{5, 0, 0}, {0, 0, 0}, {-5, 0, 0}}, 0);
    const IndexRange r = t->x_index.range(-10, 10);
    EXPECT_LE(r.first, 0);
    EXPECT_GE(r.last, 2);
}

std::vector<int> slot_indexes(const DecodedTemplate& t, int i) {
    std::vector<int> out;
    // Widens the bytes to int, so that lists compare with plain int literals and print as numbers
    // on failure.
    for (int k = 0; k < kNeighbourSlots; ++k) out.push_back(t.slots[i].index[k]);
    return out;
}

TEST(NeighbourSlots, LimitsOfTheNeighbourSearch) {
    const int E = kEmptySlot;
    struct Case {
        const char* what;
        Point neighbour;
        bool kept;
    };
    // The x bound of 219 is tighter than the distance limit of 220, which is why 220 below is kept
    // and 220 to the right is not. Large offsets have a scaled, coarser distance, so 221 below
    // still passes as 220.
    const Case cases[] = {
        {"219 to the right", {219, 0, 0}, true},
        {"220 to the right is outside the window", {220, 0, 0}, false},
        {"220 below", {0, 220, 0}, true},
        {"221 below: the scaled distance is 220", {0, 221, 0}, true},
        {"222 below: 222", {0, 222, 0}, false},
        {"160 right and 160 down: 226", {160, 160, 0}, false},
        {"150 right and 150 down: 2 x table[75][75] = 212", {150, 150, 0}, true},
    };
    for (const Case& c : cases) {
        std::vector<Point> ms{{0, 0, 0}, c.neighbour};
        // A neighbour to the right has the larger x and must come first, which moves the minutia
        // under test to index 1.
        if (c.neighbour.x > 0) std::swap(ms[0], ms[1]);
        auto t = decoded(ms);
        const int self = c.neighbour.x > 0 ? 1 : 0;
        const std::vector<int> slots = slot_indexes(*t, self);
        EXPECT_EQ(slots[0] != E, c.kept) << c.what;
        // With a single neighbour at most slot 0 can be filled.
        for (int k = 1; k < kNeighbourSlots; ++k) EXPECT_EQ(slots[k], E) << c.what;
    }
}

TEST(NeighbourSlots, EqualDistancesKeepIndexOrderAndANinthIsDropped) {
    // Nine neighbours all at distance 10 around a centre, in descending x; one nearer at 5.
    const std::vector<Point> ms{{10, 0, 0}, {8, 6, 0},  {8, -6, 0}, {6, 8, 0},  {0, 0, 0},
                                {0, 10, 0}, {0, -10, 0}, {-6, 8, 0}, {-8, -6, 0}, {-10, 0, 0}};
    auto t = decoded(ms);
    // Minutia 4 is the centre and skips itself; index 9, the ninth at distance 10, finds no slot
    // left.
    EXPECT_EQ(slot_indexes(*t, 4), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8}));
    for (int k = 0; k < kNeighbourSlots; ++k) EXPECT_EQ(t->slots[4].distance[k], 10);
    std::vector<Point> with_near = ms;
    // The insertion moves the old indexes 5, 6 and 7 to 6, 7 and 8. The nearer point takes slot 0
    // and shifts the others, so the old index 8, now 9, drops out as well.
    with_near.insert(with_near.begin() + 5, Point{-3, 4, 0});  // distance 5, index 5
    auto u = decoded(with_near);
    EXPECT_EQ(slot_indexes(*u, 4), (std::vector<int>{5, 0, 1, 2, 3, 6, 7, 8}));
    EXPECT_EQ(u->slots[4].distance[0], 5);
}

TEST(NeighbourSlots, RelativeDirectionAndOrientation) {
    struct Case {
        Point self;
        Point neighbour;
        int relative_direction;
        int relative_orientation;
    };
    // A full turn is 128 steps and y grows downwards, so straight below is a quarter turn, 32, or
    // 31 where the table rounds at short range. The own direction is subtracted modulo 128: 0 - 32
    // gives 96. Orientation differences are wrapped to signed values instead: 127 - 16 = 111
    // becomes -17.
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, 0, 0},      // straight to the right
        {{0, 0, 0}, {0, 10, 5}, 31, 5},     // straight below: the table's 31
        {{0, 0, 0}, {0, 40, 5}, 32, 5},
        {{0, 0, 32}, {10, 0, 0}, 96, -32},  // to the right of direction 32
        {{0, 0, 100}, {10, 0, 10}, 28, 38}, // wrap(10 - 100) = 38
        {{0, 0, 16}, {10, 10, 127}, 0, -17},
    };
    for (const Case& c : cases) {
        std::vector<Point> ms{c.self, c.neighbour};
        if (c.neighbour.x > c.self.x) std::swap(ms[0], ms[1]);
        auto t = decoded(ms);
        const int self = c.neighbour.x > c.self.x ? 1 : 0;
        EXPECT_EQ(t->slots[self].relative_direction[0], c.relative_direction)
            << c.neighbour.x << "," << c.neighbour.y << " from " << c.self.direction;
        EXPECT_EQ(t->slots[self].relative_orientation[0], c.relative_orientation);
    }
}

// The neighbour rule as plainly as it reads: every minutia of the index range, exact bounds,
// insertion before the first strictly farther one.
void plain_slots(const DecodedTemplate& t, int i, int (&index)[kNeighbourSlots], int (&distance)[kNeighbourSlots]) {
    const MatcherTables& tables = matcher_tables();
    int kept = 0;
    const DecodedMinutia& mi = t.minutiae[i];
    // Asks for one unit more than the limit of 219 on each side; the exact bounds are tested in
    // the loop.
    const IndexRange r = t.x_index.range(mi.x - 220, mi.x + 220);
    for (int j = std::max(r.first, 0); j <= std::min(r.last, t.count - 1); ++j) {
        const int dx = t.minutiae[j].x - mi.x, dy = t.minutiae[j].y - mi.y;
        if (j == i || std::abs(dx) > 219 || std::abs(dy) > 319) continue;
        const int d = dist(tables, dx, dy);
        if (d > 220) continue;
        int at = 0;
        while (at < kept && distance[at] <= d) ++at;
        // Eight kept neighbours are all as near or nearer, so this one is dropped.
        if (at >= kNeighbourSlots) continue;
        // Shifts from the far end so that no entry is overwritten before it is copied. With all
        // eight slots filled, k starts at 7 and the farthest neighbour falls out.
        for (int k = std::min(kept, kNeighbourSlots - 1); k > at; --k) {
            index[k] = index[k - 1];
            distance[k] = distance[k - 1];
        }
        index[at] = j;
        distance[at] = d;
        kept = std::min(kept + 1, kNeighbourSlots);
    }
    // Only the indexes get a filler; distances of unfilled slots stay unset, so callers must look
    // at the index first.
    for (int k = kept; k < kNeighbourSlots; ++k) index[k] = kEmptySlot;
}

TEST(NeighbourSlots, BoundedSearchEqualsThePlainRule) {
    std::mt19937 rng(17);
    struct Shape {
        const char* what;
        int count, spread, grid;  // grid > 1 puts minutiae on a coarse grid: many equal distances
        bool sorted;
        int centre;
    };
    // The out-of-order shape matters because an index range may then miss minutiae of the window.
    // plain_slots uses the same range, so both sides must agree on what is missed.
    const Shape shapes[] = {
        {"realistic", 80, 230, 1, true, 300},     {"dense with ties", 92, 60, 10, true, 300},
        {"sparse", 12, 400, 1, true, 300},        {"wide, scaled distances", 60, 511, 1, true, 600},
        {"out of order", 70, 230, 1, false, 300}, {"grid ties over the range", 92, 511, 50, true, 512},
    };
    for (const Shape& sh : shapes) {
        for (int trial = 0; trial < 20; ++trial) {
            std::uniform_int_distribution<int> coord(-sh.spread, sh.spread);
            std::vector<Point> pts;
            for (int k = 0; k < sh.count; ++k) {
                // Integer division rounds towards zero, so a grid of 10 turns 37 into 30 and -37
                // into -30, which yields many equal distances and even coinciding points.
                pts.push_back({coord(rng) / sh.grid * sh.grid, coord(rng) / sh.grid * sh.grid, static_cast<int>(rng() % 128)});
            }
            if (sh.sorted) std::stable_sort(pts.begin(), pts.end(), [](const Point& a, const Point& b) { return a.x > b.x; });
            auto t = decoded(pts, sh.centre);
            for (int i = 0; i < t->count; ++i) {
                int index[kNeighbourSlots], distance[kNeighbourSlots];
                plain_slots(*t, i, index, distance);
                for (int k = 0; k < kNeighbourSlots; ++k) {
                    ASSERT_EQ(t->slots[i].index[k], index[k]) << sh.what << " trial " << trial << " minutia " << i << " slot " << k;
                    if (index[k] != kEmptySlot) {
                        ASSERT_EQ(t->slots[i].distance[k], distance[k]);
                    }
                }
            }
        }
    }
}

// The pair geometry holds polar() of every ordered pair, and the vector forms of the pair
// geometry and of the slots give the plain loops' bytes, on whichever instruction set runs.
TEST(PairGeometry, VectorFormsGiveThePlainBytesAndPolar) {
    std::mt19937 rng(23);
    const MatcherTables& tables = matcher_tables();
    for (int trial = 0; trial < 60; ++trial) {
        // Gives counts from 8 to 67 over the 60 trials, so rows end at many different places
        // within a vector.
        const int count = 8 + trial % 85;
        const int spread = trial % 3 == 0 ? 511 : (trial % 3 == 1 ? 230 : 40);
        std::uniform_int_distribution<int> coord(-spread, spread);
        std::vector<Point> pts;
        for (int k = 0; k < count; ++k)
            pts.push_back({coord(rng), coord(rng), static_cast<int>(rng() % 128)});
        // Every fourth trial stays unsorted, to cover templates that are not in descending x.
        if (trial % 4 != 0)
            std::stable_sort(pts.begin(), pts.end(), [](const Point& a, const Point& b) { return a.x > b.x; });
        auto vector_form = decoded(pts, trial % 5 == 0 ? 512 : 300);
        // The copy starts with the same bytes, so whatever the plain builders leave untouched is
        // equal from the start. The pairs are rebuilt before the slots, which read them.
        auto plain = std::make_unique<DecodedTemplate>(*vector_form);
        build_pair_geometry_plain(tables, *plain);
        build_neighbour_slots_plain(*plain);
        for (int p = 0; p < count; ++p) {
            for (int q = 0; q < count; ++q) {
                const DecodedMinutia& mp = vector_form->minutiae[p];
                const DecodedMinutia& mq = vector_form->minutiae[q];
                const Polar want = polar(tables, mp.x - mq.x, mp.y - mq.y, mp.direction);
                ASSERT_EQ(vector_form->pairs.relative_angle[p][q], want.relative_angle) << trial << ": " << p << ", " << q;
                ASSERT_EQ(vector_form->pairs.distance[p][q], want.distance) << trial << ": " << p << ", " << q;
                ASSERT_EQ(plain->pairs.relative_angle[p][q], want.relative_angle) << trial << ": " << p << ", " << q;
                ASSERT_EQ(plain->pairs.distance[p][q], want.distance) << trial << ": " << p << ", " << q;
            }
        }
        // Compares whole slot arrays byte by byte, so the two forms must also agree on what they
        // leave in unfilled slots.
        ASSERT_EQ(std::memcmp(vector_form->slots, plain->slots, sizeof plain->slots), 0) << trial;
    }
}

}  // namespace
}  // namespace match
