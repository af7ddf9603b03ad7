/*
 * Checks the candidate pair stage from its small steps up to the whole search. The first tests
 * feed hand-made values to the slot choices, the conflict resolution, the acceptance rule and the
 * candidate list, so their expected numbers can be worked out on paper. The later ones start from
 * decoded templates: a neighbourhood comparison at its distance limits, then the complete search,
 * which needs a SlotIndex built from the same B beforehand. The last test holds the indexed search
 * to the lists of the full scan on seeded random data.
 */
#include "match/candidate_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "match/testing/decoded_fixtures.h"
#include "match/testing/synthetic_templates.h"

namespace match {
namespace {

using testing::decoded;
using testing::Point;

// Runs Init on every call before handing out the tables, so a test needs no fixture and works
// alone or in any order.
const MatcherTables& tables() {
    TemplateMatcher::Init();
    return matcher_tables();
}

// The arguments run orientation, distance, direction, but SlotChoice stores direction before
// distance, hence dp ahead of dd in the initialiser. A call with 2, 3, 4 means orientation 2,
// distance 3, direction 4.
SlotChoice choice(int score, int neighbour, int dor = 0, int dd = 0, int dp = 0) {
    return {score, dor, dp, dd, static_cast<std::uint8_t>(neighbour)};
}

TEST(SlotChoices, KeepsThreeBestFirstAndLaterEqualsBehind) {
    SlotChoices c;
    c.clear();
    c.enter(0, choice(20, 1));
    c.enter(0, choice(25, 2));
    c.enter(0, choice(20, 3));  // behind the equal 20 of neighbour 1
    ASSERT_EQ(c.count[0], 3);
    EXPECT_EQ(c.choice[0][0].b_neighbour, 2);
    EXPECT_EQ(c.choice[0][1].b_neighbour, 1);
    EXPECT_EQ(c.choice[0][2].b_neighbour, 3);
    c.enter(0, choice(30, 4));  // the last 20 falls off
    c.enter(0, choice(20, 5));  // not above any of three
    EXPECT_EQ(c.choice[0][0].b_neighbour, 4);
    EXPECT_EQ(c.choice[0][1].b_neighbour, 2);
    EXPECT_EQ(c.choice[0][2].b_neighbour, 1);
    EXPECT_TRUE(c.empty(1));
}

// Both vectors may stop short of the last slot: slots missing from the first stay empty, and those
// missing from the second are not checked.
struct ConflictCase {
    const char* what;
    std::vector<std::vector<SlotChoice>> slots;  // per slot, best first
    std::vector<int> best_neighbour;             // -1: slot left empty
    int matched, sum;
};

TEST(SlotConflicts, Resolution) {
    // In the chain, slot 0 loses neighbour 5 (20 against 30), falls back to 6 with 18 and loses
    // again to 19, which leaves 19 + 30 = 49. In the twentieth-resolution case all 24 choices name
    // neighbour 1, so settling would take 23 surrenders. The limit of 20 leaves slots 6 and 7 both
    // on neighbour 1, yet the expected result is one match with sum 26: partial counts, not a
    // recount of the final slots.
    const ConflictCase cases[] = {
        {"equal scores: the first slot keeps the neighbour, the other falls back",
         {{choice(25, 5)}, {}, {}, {choice(25, 5), choice(12, 6)}},
         {5, -1, -1, 6},
         2,
         37},
        {"the smaller gives up, even when it comes first",
         {{choice(20, 5)}, {}, {choice(28, 5), choice(15, 7)}},
         {-1, -1, 5},
         1,
         28},
        {"a chain: giving up leads into the next conflict",
         {{choice(20, 5), choice(18, 6)}, {choice(19, 6), choice(11, 7)}, {choice(30, 5)}},
         {-1, 6, 5},
         2,
         49},
        {"the twentieth resolution ends the process at once, counts of the interrupted pass",
         {{choice(30, 1), choice(20, 1), choice(10, 1)}, {choice(31, 1), choice(21, 1), choice(11, 1)},
          {choice(32, 1), choice(22, 1), choice(12, 1)}, {choice(33, 1), choice(23, 1), choice(13, 1)},
          {choice(34, 1), choice(24, 1), choice(14, 1)}, {choice(35, 1), choice(25, 1), choice(15, 1)},
          {choice(36, 1), choice(26, 1), choice(16, 1)}, {choice(37, 1), choice(27, 1), choice(17, 1)}},
         {-1, -1, -1, -1, -1, -1, 1, 1},
         1,
         26},
        {"no conflict",
         {{choice(10, 1)}, {choice(11, 2)}, {}, {}, {}, {}, {}, {choice(12, 3)}},
         {1, 2, -1, -1, -1, -1, -1, 3},
         3,
         33},
    };
    for (const ConflictCase& cc : cases) {
        SlotChoices c;
        c.clear();
        for (std::size_t s = 0; s < cc.slots.size(); ++s) {
            for (const SlotChoice& ch : cc.slots[s]) c.enter(static_cast<int>(s), ch);
        }
        // Resolution edits c in place, so the best choices read below are those left after the
        // surrenders.
        const SlotConsensus r = resolve_slot_conflicts(c);
        EXPECT_EQ(r.matched, cc.matched) << cc.what;
        EXPECT_EQ(r.sum, cc.sum) << cc.what;
        for (std::size_t s = 0; s < cc.best_neighbour.size(); ++s) {
            const int got = c.empty(static_cast<int>(s)) ? -1 : c.best(static_cast<int>(s)).b_neighbour;
            EXPECT_EQ(got, cc.best_neighbour[s]) << cc.what << " slot " << s;
        }
    }
}

// The first case sits exactly on the limits: orientation 8 apart, distance 16, direction 8. The
// rejected pairs go one past a single limit or reach a sum of only 9, so a change of any of these
// bounds by one shows up here.
TEST(PairAcceptance, AgreementOfTwoOrThreeSlots) {
    struct Case {
        const char* what;
        std::vector<SlotChoice> slots;  // one per slot, in slot order
        bool accepted;
    };
    const Case cases[] = {
        {"two that agree", {choice(10, 1, 2, 3, 4), choice(10, 2, 10, 19, 12)}, true},
        {"two, sum 9", {choice(5, 1), choice(4, 2)}, false},
        {"two, orientation 9 apart", {choice(10, 1, 0), choice(10, 2, 9)}, false},
        {"two, distance 16 apart", {choice(10, 1, 0, -8), choice(10, 2, 0, 8)}, true},
        {"two, distance 17 apart", {choice(10, 1, 0, -8), choice(10, 2, 0, 9)}, false},
        {"two, direction 9 apart", {choice(10, 1, 0, 0, -4), choice(10, 2, 0, 0, 5)}, false},
        {"three: only the second and third agree",
         {choice(10, 1, -20), choice(10, 2, 0), choice(10, 3, 5)},
         true},
        {"three: only the first and third agree",
         {choice(10, 1, 0), choice(10, 2, 20), choice(10, 3, 5)},
         true},
        {"three that all disagree", {choice(10, 1, 0), choice(10, 2, 20), choice(10, 3, 40)}, false},
        {"four need no agreement",
         {choice(10, 1, 0), choice(10, 2, 20), choice(10, 3, 40), choice(10, 4, 60)},
         true},
        {"one slot", {choice(30, 1)}, false},
    };
    for (const Case& c : cases) {
        SlotChoices sc;
        sc.clear();
        // Spread over the slots with gaps: the agreement test takes the first matched ones.
        for (std::size_t k = 0; k < c.slots.size(); ++k) sc.enter(static_cast<int>(2 * k), c.slots[k]);
        // Within a case every choice names a different neighbour, so nothing is given up here and
        // the call only supplies the matched count and the sum.
        const SlotConsensus r = resolve_slot_conflicts(sc);
        EXPECT_EQ(pair_accepted(sc, r), c.accepted) << c.what;
    }
}

TEST(CandidateRecording, KeepsFourAndReplacesTheFirstSmallestOnlyWhenBeaten) {
    auto list = std::make_unique<CandidateList>();
    // record_candidate goes by the count already in the list, so the list must start at zero.
    std::memset(list.get(), 0, sizeof *list);
    auto cand = [](int s, int partner) {
        PairCandidate c{};
        c.primary = c.secondary = s;
        c.partner = static_cast<std::uint8_t>(partner);
        return c;
    };
    // Leaves scores 30, 12, 40, 12 in arrival order. The smallest score occurs twice, at positions
    // 1 and 3, which lets the checks below tell the first of them from the last.
    for (const auto& c : {cand(30, 0), cand(12, 1), cand(40, 2), cand(12, 3)}) record_candidate(*list, c);
    record_candidate(*list, cand(12, 4));
    EXPECT_EQ(list->count, 4);
    EXPECT_EQ(list->candidate[1].partner, 1) << "an equal fifth is dropped";
    record_candidate(*list, cand(13, 5));
    EXPECT_EQ(list->candidate[1].partner, 5) << "one greater replaces the first of the smallest";
    EXPECT_EQ(list->candidate[3].partner, 3);
}

TEST(NeighbourhoodComparison, DistanceToleranceAroundForty) {
    // A: one neighbour at 40 straight ahead. B: neighbours at the given distances, also ahead.
    struct Case {
        const char* what;
        std::vector<int> b_distances;
        // Used as a rank from the origin, 1 being the nearest, and turned into an index by j -
        // rank. For distances 34 and 40, j is 2, so rank 2 means index 0, the minutia at 40.
        int expected_neighbour;  // index in B of the chosen neighbour, -1 none
    };
    const Case cases[] = {
        {"dA + 6 is beyond the tolerance of 5", {46}, -1},
        {"dA + 5 is inside", {45}, 1},
        {"dA - 6 is skipped and the next slot still answers", {34, 40}, 2},
        {"dA - 5 answers", {35}, 1},
    };
    for (const Case& c : cases) {
        auto a = decoded({{40, 0, 0}, {0, 0, 0}});
        std::vector<Point> bp;
        // Walks the ascending distances backwards because the x-index finds neighbours reliably
        // only among minutiae in descending x. The origin goes last, as minutia j. All directions
        // are 0, so distance alone decides the outcome.
        for (auto it = c.b_distances.rbegin(); it != c.b_distances.rend(); ++it) bp.push_back({*it, 0, 0});
        bp.push_back({0, 0, 0});
        auto b = decoded(bp);
        const int j = static_cast<int>(bp.size()) - 1;
        SlotChoices ch;
        // ch is passed in without clear(), so the test relies on the comparison setting the count
        // of each slot itself.
        compare_neighbourhoods(tables(), *a, 1, *b, j, ch);
        if (c.expected_neighbour < 0) {
            EXPECT_TRUE(ch.empty(0)) << c.what;
            continue;
        }
        ASSERT_FALSE(ch.empty(0)) << c.what;
        // B is stored in descending x, so the neighbour at distance d has index (count - 1) - rank.
        EXPECT_EQ(ch.best(0).b_neighbour, j - c.expected_neighbour) << c.what;
        EXPECT_EQ(ch.count[0], 1) << c.what;
    }
}

TEST(CandidatePairs, AMinutiaWithoutNeighboursGetsNoCandidates) {
    std::mt19937 rng(3);
    auto ms = testing::random_minutiae(rng, 40);
    std::vector<Point> pts;
    for (const auto& m : ms) pts.push_back({m.x, m.y, m.direction});
    // Descending x is what the x-index needs, and it lets the lone minutia be appended at the far
    // left as index 40.
    std::sort(pts.begin(), pts.end(), [](const Point& p, const Point& q) { return p.x > q.x; });
    pts.push_back({-500, -500, 0});  // alone in a corner of the representable range
    auto a = decoded(pts);
    auto b = decoded(pts);
    auto lists = std::make_unique<CandidateList[]>(kMaxMinutiae);
    auto index = std::make_unique<SlotIndex>();
    build_slot_index(*b, *index);
    find_candidate_pairs(tables(), *a, *b, *index, lists.get());
    // Slots are filled from 0 upwards, so an empty first slot means that the minutia has no
    // neighbours at all.
    EXPECT_EQ(a->slots[40].index[0], kEmptySlot);
    EXPECT_EQ(lists[40].count, 0);
    int with_candidates = 0;
    for (int i = 0; i < 40; ++i) with_candidates += lists[i].count > 0;
    EXPECT_GT(with_candidates, 30) << "a template against itself finds most partners";
}

// Order counts as well as content. Only entries below count are read, and fields are compared one
// by one, so stale entries and padding bytes cannot cause a difference. The reason is written only
// on a mismatch.
bool same_lists(const CandidateList* x, const CandidateList* y, int n, std::string& why) {
    for (int i = 0; i < n; ++i) {
        if (x[i].count != y[i].count) {
            why = "count of " + std::to_string(i);
            return false;
        }
        for (int c = 0; c < x[i].count; ++c) {
            const PairCandidate& p = x[i].candidate[c];
            const PairCandidate& q = y[i].candidate[c];
            if (p.primary != q.primary || p.secondary != q.secondary || p.partner != q.partner ||
                std::memcmp(p.slot_score, q.slot_score, sizeof p.slot_score) != 0 ||
                std::memcmp(p.slot_partner, q.slot_partner, sizeof p.slot_partner) != 0) {
                why = "candidate " + std::to_string(c) + " of " + std::to_string(i);
                return false;
            }
        }
    }
    return true;
}

TEST(CandidatePairs, IndexedSearchEqualsTheFullScan) {
    std::mt19937 rng(21);
    // These buffers serve all trials, so both searches have to start their lists from scratch
    // instead of adding to those of the previous trial.
    auto indexed = std::make_unique<CandidateList[]>(kMaxMinutiae);
    auto scanned = std::make_unique<CandidateList[]>(kMaxMinutiae);
    auto index = std::make_unique<SlotIndex>();
    for (int trial = 0; trial < 60; ++trial) {
        // Size alternates by trial modulo 2 and the kind of B by trial modulo 3, so six
        // consecutive trials cover each kind at both sizes.
        const int n = trial % 2 ? 80 : 40;
        const auto base = testing::random_minutiae(rng, n);
        const auto rec_a = testing::make_record(base);
        // Genuine-like, impostor-like and arbitrary bytes (any centre, any entries).
        tmpl::FingerTemplate rec_b;
        if (trial % 3 == 0) {
            rec_b = testing::make_record(testing::distort(rng, base, testing::random_distortion(rng)));
        } else if (trial % 3 == 1) {
            rec_b = testing::make_record(testing::random_minutiae(rng, n));
        } else {
            for (auto& byte : rec_b) byte = static_cast<std::uint8_t>(rng());
            // decode_template turns away a count out of range and the compact capacity byte, so
            // both are overwritten after the random fill. The count runs from 8 to 92, the most
            // entries a record has room for.
            rec_b[tmpl::kOffsetCount] = static_cast<std::uint8_t>(8 + rng() % 85);
            rec_b[tmpl::kOffsetCapacity] = 80;
        }
        auto a = testing::decoded_record(rec_a.data());
        auto b = testing::decoded_record(rec_b.data());
        ASSERT_TRUE(a && b);
        // The index describes one B only and must be rebuilt before each indexed search.
        build_slot_index(*b, *index);
        find_candidate_pairs(tables(), *a, *b, *index, indexed.get());
        find_candidate_pairs_by_scan(tables(), *a, *b, scanned.get());
        std::string why;
        EXPECT_TRUE(same_lists(indexed.get(), scanned.get(), a->count, why)) << "trial " << trial << ": " << why;
    }
}

}  // namespace
}  // namespace match
