/*
 * Checks the neighbourhood stage on small hand-placed templates: the two quality formulas, the
 * nearest-neighbour choice, verification, conflict removal, the scoring of one proposed pair and
 * whole growth runs. The tests build templates A and B from points, seed one candidate per minutia
 * by hand, call one stage and read the candidate lists it changed. Mostly a minutia of A is paired
 * with the same index in B, so B starts as a copy of A and one moved or turned point is the
 * disagreement under test. The points are listed in descending x, and the tests use a point's
 * place in that list as its minutia index.
 */
#include "match/neighbourhood_growth.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "match/testing/decoded_fixtures.h"

namespace match {
namespace {

using testing::decoded;
using testing::Point;

// Init must run before the tables are read. Calling it from each test is cheap, since it returns
// at once when the tables are already built.
const MatcherTables& tables() {
    TemplateMatcher::Init();
    return matcher_tables();
}

// One candidate list per possible minutia, zeroed so that a minutia without a seeded pair reads as
// unpaired, with growth state and slot scores at 0.
struct Lists {
    CandidateList l[kMaxMinutiae];
    Lists() { std::memset(l, 0, sizeof l); }
    // Sets only the count, partner and primary score. Whatever else the candidate holds stays, so
    // seeding a list again does not reset its slots, quality or growth state.
    PairCandidate& pair(int i, int partner, int primary) {
        l[i].count = 1;
        PairCandidate& c = l[i].candidate[0];
        c.partner = static_cast<std::uint8_t>(partner);
        c.primary = primary;
        return c;
    }
};

TEST(PairQuality, TruncationDecidesAtTheFloor) {
    EXPECT_EQ(verified_pair_quality(24), 20);  // 20.48
    EXPECT_EQ(verified_pair_quality(23), 19);  // 19.65
    EXPECT_EQ(verified_pair_quality(90), 75);
    EXPECT_EQ(verified_pair_quality(200), 167);  // capped at 100 by the caller
    // The integer form truncates twice: 90 x 333 = 29970, a quarter of it is 7492, and 7542 / 100
    // gives 75. For 23 the steps are 7659, 1914 and 1964, giving 19.
    EXPECT_EQ(grown_pair_quality(90), 75);       // (7492 + 50) / 100
    EXPECT_EQ(grown_pair_quality(24), 20);       // (1998 + 50) / 100
    EXPECT_EQ(grown_pair_quality(23), 19);
}

TEST(NearestPairedNeighbours, HeldOrderWithTheNearestFirst) {
    // Around minutia 0 at the origin: paired neighbours at distances 30, 10, 40, 20, 15 in index
    // order, and some that must not be held.
    auto a = decoded({{100, 0, 0}, {40, 0, 0},  {30, 0, 0},   {20, 0, 0},  {15, 0, 0}, {10, 0, 0},
                      {0, 0, 0},   {-5, 0, 0},  {-6, 0, 0},  {-20, 149, 0}, {-149, 149, 0}});
    auto lists = std::make_unique<Lists>();
    const int a_index = 6;
    lists->pair(a_index, 50, 40);
    lists->pair(0, 10, 40);   // 100 away: held only while there is room... it is the first
    lists->pair(2, 12, 40);   // 30
    lists->pair(5, 15, 40);   // 10
    lists->pair(1, 11, 40);   // 40
    lists->pair(3, 13, 40);   // 20
    lists->pair(4, 14, 40);   // 15
    // Only 5 away, so it would be the nearest of all if its partner were not the excluded one.
    lists->pair(7, 50, 40);   // the excluded partner
    lists->pair(8, 18, 9);    // primary below 10
    // At (-20, 149) it is under 150 on both axes, and the root of 22601 is just over 150, so the
    // distance test alone has to reject it.
    lists->pair(9, 19, 40);   // 150 away in distance
    lists->pair(10, 20, 40);  // 211 away
    const NearestPaired n = nearest_paired_neighbours(tables(), *a, lists->l, a_index, 50);
    // Visited 0 (100), 1 (40), 2 (30), 3 (20): full; 4 (15) replaces the farthest (0); 5 (10)
    // replaces the farthest (1); then the nearest (5) changes places with the first.
    ASSERT_EQ(n.count, 4);
    // The held places go from 0 1 2 3 to 4 1 2 3, then 4 5 2 3, and the final exchange gives 5 4 2
    // 3. Only the first place is ordered: 30 stands before 20 at the end.
    EXPECT_EQ(std::vector<int>(n.index, n.index + 4), (std::vector<int>{5, 4, 2, 3}));
    EXPECT_EQ(std::vector<int>(n.distance, n.distance + 4), (std::vector<int>{10, 15, 30, 20}));
}

// i at the origin; four paired neighbours close on its left whose partners in B lie 40 pixels
// lower (inconsistent with i), and good pairs around it that hold i among their nearest four.
struct ReceivedFixture {
    std::unique_ptr<DecodedTemplate> a, b;
    std::unique_ptr<Lists> lists;
    int i = -1;

    explicit ReceivedFixture(int goods) {
        std::vector<Point> pa{{60, 0, 0}, {0, 60, 0}, {0, -60, 0}};
        // Keeps the first goods points, so with 2 the one at (0, -60) is left out and the centre
        // has one supporter fewer.
        pa.resize(static_cast<std::size_t>(goods));
        const std::vector<Point> centre_and_bads{{0, 0, 0}, {-6, 8, 0}, {-8, 6, 0}, {-8, -6, 0}, {-10, 0, 0}};
        std::vector<Point> all = pa;
        all.insert(all.end(), centre_and_bads.begin(), centre_and_bads.end());
        std::vector<Point> pb = all;
        // Starts one past the centre, which therefore keeps its place in B along with the good
        // pairs. The four shifted points are each 10 from the centre in A, nearer than the goods
        // at 60, so they fill all its nearest places.
        for (std::size_t k = pa.size() + 1; k < pb.size(); ++k) pb[k].y += 40;
        // Both in descending x (the goods and the centre already are; bads keep their order).
        a = decoded(all);
        b = decoded(pb);
        lists = std::make_unique<Lists>();
        for (int k = 0; k < static_cast<int>(all.size()); ++k) lists->pair(k, k, 50);
        i = goods;
    }
};

TEST(NeighbourhoodVerification, ReceivedCountsCanSaveAPair) {
    // The scratch rows are handed over uninitialised, so verification may not rely on what they
    // hold on entry.
    std::int32_t received_score[kMaxMinutiae], received_count[kMaxMinutiae];
    {
        ReceivedFixture f(3);
        verify_neighbourhoods(tables(), *f.a, *f.b, f.lists->l, received_score, received_count);
        ASSERT_TRUE(f.lists->l[f.i].paired()) << "counted by three others";
        EXPECT_EQ(f.lists->l[f.i].best().support_count, 0);
        // With a support count of 0, this score can only come from what the three good pairs
        // credited to the centre. It equals the 90 that three own neighbours of identical geometry
        // give.
        EXPECT_EQ(f.lists->l[f.i].best().secondary, 90);
        EXPECT_EQ(f.lists->l[f.i].best().quality, 75);
    }
    {
        ReceivedFixture f(2);
        verify_neighbourhoods(tables(), *f.a, *f.b, f.lists->l, received_score, received_count);
        EXPECT_FALSE(f.lists->l[f.i].paired()) << "counted by two, consistent with none";
    }
}

TEST(NeighbourhoodVerification, TwoConsistentNeighboursAreNotEnough) {
    const std::vector<Point> pts{{40, 0, 10}, {0, 0, 20}, {-30, 20, 30}};
    auto a = decoded(pts);
    auto b = decoded(pts);
    auto lists = std::make_unique<Lists>();
    // Geometry is identical in A and B, yet each of three pairs has just two others to lean on,
    // below kMinConsistentNeighbours.
    for (int k = 0; k < 3; ++k) lists->pair(k, k, 50);
    std::int32_t rs[kMaxMinutiae], rc[kMaxMinutiae];
    verify_neighbourhoods(tables(), *a, *b, lists->l, rs, rc);
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(lists->l[k].paired()) << k;
    // With a fourth every pair has three consistent neighbours.
    const std::vector<Point> four{{40, 0, 10}, {10, 40, 15}, {0, 0, 20}, {-30, 20, 30}};
    auto a4 = decoded(four);
    auto b4 = decoded(four);
    // Seeds the lists again because the first run emptied them. The added point stands second in x
    // order, so the indices after it have moved up by one.
    for (int k = 0; k < 4; ++k) lists->pair(k, k, 50);
    verify_neighbourhoods(tables(), *a4, *b4, lists->l, rs, rc);
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(lists->l[k].paired()) << k;
        EXPECT_EQ(lists->l[k].best().support_count, 3);
        EXPECT_EQ(lists->l[k].best().secondary, 90);
    }
}

TEST(ConflictRemoval, DirectionDisagreementConflictsAnywhere) {
    struct Case {
        const char* what;
        int primary0, primary1;
        int b_direction1;
        bool keep0, keep1;
    };
    // Directions run round a circle of 128 steps, so 115 wraps to -13 and conflicts just as 13
    // does. The limit itself conflicts and 12 does not.
    const Case cases[] = {
        {"13 apart: the smaller goes", 30, 40, 13, false, true},
        {"13 apart, equal scores: the later goes", 40, 40, 13, true, false},
        {"12 apart: no conflict", 30, 40, 12, true, true},
        {"-13 apart", 40, 30, 115, true, false},
    };
    for (const Case& c : cases) {
        // The points are 140 apart on each axis, inside the 150 window though about 198 apart in a
        // straight line. Positions agree in both templates, so direction is the only possible
        // cause of a conflict.
        auto a = decoded({{100, 100, 0}, {-40, -40, 0}});
        auto b = decoded({{100, 100, 0}, {-40, -40, c.b_direction1}});
        auto lists = std::make_unique<Lists>();
        lists->pair(0, 0, c.primary0);
        lists->pair(1, 1, c.primary1);
        remove_conflicting_pairs(tables(), *a, *b, lists->l);
        EXPECT_EQ(lists->l[0].paired(), c.keep0) << c.what;
        EXPECT_EQ(lists->l[1].paired(), c.keep1) << c.what;
    }
}

TEST(ConflictRemoval, DistanceDisagreementAndFarPairs) {
    struct Case {
        const char* what;
        Point b1;
        bool conflict;
    };
    const Case cases[] = {
        {"same geometry", {-40, 0, 0}, false},
        {"7 pixels farther: within min(tolerance(45), 45) = 19", {-47, 0, 0}, false},
        {"30 pixels farther", {-70, 0, 0}, true},
    };
    for (const Case& c : cases) {
        auto a = decoded({{0, 0, 0}, {-40, 0, 0}});
        auto b = decoded({{0, 0, 0}, c.b1});
        auto lists = std::make_unique<Lists>();
        lists->pair(0, 0, 40);
        lists->pair(1, 1, 30);
        remove_conflicting_pairs(tables(), *a, *b, lists->l);
        // Pair 1 has the lower primary score, 30 against 40, so a conflict shows as its removal
        // while pair 0 stays in every case.
        EXPECT_EQ(!lists->l[1].paired(), c.conflict) << c.what;
        EXPECT_TRUE(lists->l[0].paired()) << c.what;
    }
    // 150 or more apart on an axis: never compared.
    auto a = decoded({{100, 0, 0}, {-50, 0, 0}});
    // The 150 between the points on x already puts them outside the window. A direction difference
    // of 60 would otherwise be a conflict, so both pairs staying shows that the comparison was
    // skipped.
    auto b = decoded({{100, 0, 0}, {-50, 0, 60}});
    auto lists = std::make_unique<Lists>();
    lists->pair(0, 0, 40);
    lists->pair(1, 1, 30);
    remove_conflicting_pairs(tables(), *a, *b, lists->l);
    EXPECT_TRUE(lists->l[1].paired());
}

TEST(PairScoring, NearestNeighbourDecides) {
    struct Case {
        const char* what;
        std::vector<Point> a;  // k is the last one, three paired neighbours before it
        int nearest_b_direction;
        int score;
        int quality;
    };
    // The last row still passes but with a lower term: the two unturned neighbours give 30 each
    // and the nearest 21, in total 81. Its quality is 81 x 333 / 4 = 6743, plus 50, over 100,
    // which is 67.
    const Case cases[] = {
        {"three agreeing, the nearest 30 away", {{60, 0, 0}, {30, 40, 0}, {30, 0, 0}, {0, 0, 0}}, 0, 90, 75},
        {"the nearest 51 away", {{120, 0, 0}, {80, 40, 0}, {51, 0, 0}, {0, 0, 0}}, 0, 0, 0},
        {"the nearest 50 away", {{120, 0, 0}, {80, 40, 0}, {50, 0, 0}, {0, 0, 0}}, 0, 90, 75},
        {"the nearest fails orientation (11)", {{60, 0, 0}, {45, 40, 0}, {30, 0, 0}, {0, 0, 0}}, 11, 0, 0},
        {"orientation 10 still passes", {{60, 0, 0}, {45, 40, 0}, {30, 0, 0}, {0, 0, 0}}, 10, 81, 67},
    };
    for (const Case& c : cases) {
        const int k = static_cast<int>(c.a.size()) - 1;
        std::vector<Point> pb = c.a;
        // Index 2 is the nearest neighbour of k in every case, so turning it alone tests the rule
        // that a failing nearest neighbour rejects the pair whatever the other two say.
        pb[2].direction = c.nearest_b_direction;
        auto a = decoded(c.a);
        auto b = decoded(pb);
        auto lists = std::make_unique<Lists>();
        for (int m = 0; m < k; ++m) lists->pair(m, m, 50);
        const int r = score_proposed_pair(tables(), *a, *b, lists->l, k, k);
        EXPECT_EQ(r, c.score) << c.what;
        // Read straight from the candidate because k was never seeded as a pair. After a rejection
        // the 0 is what the zeroed lists held, as quality is written only on acceptance.
        EXPECT_EQ(lists->l[k].candidate[0].quality, c.quality) << c.what;
    }
}

// Four minutiae in a chain, all paired but k = 1, whose slot scores point at everything.
struct GrowthFixture {
    std::unique_ptr<DecodedTemplate> a, b;
    std::unique_ptr<Lists> lists;
    GrowthFixture(Point b_of_k) {
        std::vector<Point> pts{{60, 0, 0}, {30, 40, 0}, {30, 0, 0}, {0, 0, 0}};
        a = decoded(pts);
        pts[1] = b_of_k;
        b = decoded(pts);
        lists = std::make_unique<Lists>();
        // Each seeded pair proposes, through its filled slots, that its neighbour n pairs with n
        // in B. Since k is the only unpaired one, it is the only pair growth can add, and up to
        // three pairs propose it.
        for (int m : {0, 2, 3}) {
            PairCandidate& c = lists->pair(m, m, 50);
            for (int t = 0; t < kNeighbourSlots; ++t) {
                const int n = a->slots[m].index[t];
                // An empty slot holds a marker and not a minutia index, so it must not become a
                // partner. Its score stays 0.
                if (n == kEmptySlot) continue;
                c.slot_partner[t] = static_cast<std::uint8_t>(n);
                c.slot_score[t] = 25;
            }
        }
    }
};

TEST(Growth, AddsAConsistentNeighbourWithItsSlotPartners) {
    GrowthFixture f({30, 40, 0});
    // Pass 1 adds k, so a second pass is due; that one adds nothing and ends the loop.
    EXPECT_EQ(grow_pairs(tables(), *f.a, *f.b, f.lists->l), 2) << "the second pass adds nothing";
    ASSERT_TRUE(f.lists->l[1].paired());
    const PairCandidate& k = f.lists->l[1].best();
    EXPECT_EQ(k.partner, 1);
    EXPECT_EQ(k.primary, 90);
    EXPECT_EQ(k.quality, 75);
    // An accepted pair carries the same state as one that failed once, so only paired() tells the
    // two apart.
    EXPECT_EQ(f.lists->l[1].growth_state, kGrowthTried);
    for (int u = 0; u < kNeighbourSlots; ++u) {
        const int n = f.a->slots[1].index[u];
        if (n == kEmptySlot) continue;
        EXPECT_EQ(k.slot_partner[u], n) << u;
        EXPECT_EQ(k.slot_score[u], 50) << u;  // the neighbour's primary score
    }
}

TEST(Growth, AFailedProposalIsTriedOnceMoreAndThenNever) {
    // k's partner in B lies far off: every proposal fails. Pass 1 fails from each of the three
    // proposers' slots: 0 -> 4 -> 5, and state 5 is never proposed again.
    GrowthFixture f({30, 100, 0});
    EXPECT_EQ(grow_pairs(tables(), *f.a, *f.b, f.lists->l), 1);
    EXPECT_FALSE(f.lists->l[1].paired());
    EXPECT_EQ(f.lists->l[1].growth_state, kGrowthFailed);
    // Clears the failed state, which would otherwise block every further proposal for k in the
    // second run.
    f.lists->l[1].growth_state = kGrowthNone;
    // One proposer only: one failure leaves state 4.
    for (int m : {2, 3}) std::memset(f.lists->l[m].candidate[0].slot_score, 0, sizeof(std::int32_t) * kNeighbourSlots);
    // With the slot scores of 2 and 3 at zero, only pair 0 still proposes k. The failure adds no
    // pair, so no second pass follows in which it could fail again.
    grow_pairs(tables(), *f.a, *f.b, f.lists->l);
    EXPECT_EQ(f.lists->l[1].growth_state, kGrowthTried);
}

TEST(Growth, ANeighbourPairedElsewhereMarksTheSlot) {
    GrowthFixture f({30, 40, 0});
    f.lists->pair(1, 3, 50);  // k already paired with another partner
    f.lists->l[3].count = 0;  // (so that 3's partner is free)
    grow_pairs(tables(), *f.a, *f.b, f.lists->l);
    const PairCandidate& p0 = f.lists->l[0].best();
    for (int t = 0; t < kNeighbourSlots; ++t) {
        if (f.a->slots[0].index[t] == 1) {
            // The slot of pair 0 proposed partner 1, but k holds partner 3. The slot score drops
            // from the seeded 25 to 1, marking the disagreement.
            EXPECT_EQ(p0.slot_score[t], 1);
        }
    }
}

}  // namespace
}  // namespace match
