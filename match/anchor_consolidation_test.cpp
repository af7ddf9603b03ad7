/*
 * Checks the anchor and consolidation steps one at a time on small hand-built candidate lists.
 * Each test fills a zeroed Lists, runs a single step on it in place and reads what is left. Scores
 * and the anchor are written in directly, so primary means local similarity for the vote and
 * support for the other steps.
 */
#include "match/anchor_consolidation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "match/testing/decoded_fixtures.h"

namespace match {
namespace {

using testing::decoded;
using testing::Point;

const MatcherTables& tables() {
    TemplateMatcher::Init();
    return matcher_tables();
}

struct Lists {
    CandidateList l[kMaxMinutiae];
    // add relies on every count starting at 0. It writes at count, so a minutia may be given at
    // most kMaxCandidates (4) candidates.
    Lists() { std::memset(l, 0, sizeof l); }
    // Appends a candidate (primary, secondary) naming partner.
    PairCandidate& add(int i, int partner, int primary, int secondary) {
        PairCandidate& c = l[i].candidate[l[i].count++];
        c.partner = static_cast<std::uint8_t>(partner);
        c.primary = primary;
        c.secondary = secondary;
        return c;
    }
};

TEST(SortAndCut, OrderBySumThenCutBelowTen) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> in;  // (support, local similarity)
        std::vector<int> kept_supports;
    };
    // The cut falls at the first low support in sum order. In the first case the sums are 42, 45
    // and 59, so support 9 leads and takes 12 and 40 with it.
    const Case cases[] = {
        {"the best sum has support 9: nothing is kept", {{12, 30}, {40, 5}, {9, 50}}, {}},
        {"sums 45, 42, 29", {{12, 30}, {40, 5}, {9, 20}}, {40, 12}},
        {"equal sums keep their order", {{20, 10}, {10, 20}, {15, 15}}, {20, 10, 15}},
        {"a single candidate below 10 goes", {{9, 90}}, {}},
    };
    for (const Case& c : cases) {
        auto lists = std::make_unique<Lists>();
        for (auto [support, s] : c.in) lists->add(0, 1, support, s);
        sort_and_cut(lists->l, 1);
        ASSERT_EQ(lists->l[0].count, c.kept_supports.size()) << c.what;
        for (std::size_t k = 0; k < c.kept_supports.size(); ++k) {
            EXPECT_EQ(lists->l[0].candidate[k].primary, c.kept_supports[k]) << c.what;
        }
    }
}

TEST(ExclusivePartners, SmallerSupportGivesWayAndTiesKeepTheEarlier) {
    auto lists = std::make_unique<Lists>();
    // Minutia 0 loses partner 5 with 20 against 30; its next candidate then clashes with minutia
    // 2, 15 against 25, so a drop must be followed by another comparison.
    lists->add(0, 5, 20, 0);
    lists->add(0, 6, 15, 0);
    lists->add(1, 5, 30, 0);
    lists->add(2, 6, 25, 0);  // takes 6 from 0, which then has nothing left
    lists->add(3, 8, 17, 0);
    lists->add(4, 8, 17, 0);  // equal support: 3 keeps it
    make_partners_exclusive(lists->l, 5);
    EXPECT_EQ(lists->l[0].count, 0);
    EXPECT_EQ(lists->l[1].best().partner, 5);
    EXPECT_EQ(lists->l[2].best().partner, 6);
    EXPECT_EQ(lists->l[3].best().partner, 8);
    EXPECT_EQ(lists->l[4].count, 0);
}

TEST(AnchorVote, ASingleCandidateHasNoSupport) {
    auto a = decoded({{20, 0, 0}, {0, 0, 0}, {-20, 5, 0}});
    auto b = decoded({{20, 0, 0}, {0, 0, 0}, {-20, 5, 0}});
    auto lists = std::make_unique<Lists>();
    // No other minutia has a candidate, so the sum stays 0 and no anchor is found, whatever the
    // local similarity.
    lists->add(1, 1, 30, 30);
    EXPECT_FALSE(vote_anchor_support(tables(), *a, *b, lists->l).found);
}

TEST(AnchorVote, FirstCandidateWithTheLargestSupportIsTheAnchor) {
    const std::vector<Point> pts{{40, 10, 3}, {20, -15, 60}, {0, 0, 100}, {-30, 20, 20}};
    auto a = decoded(pts);
    auto b = decoded(pts);
    auto lists = std::make_unique<Lists>();
    for (int i = 0; i < 4; ++i) lists->add(i, i, 30, 30);
    lists->add(1, 0, 5, 5);  // below 10: neither votes nor is voted for
    const Anchor anchor = vote_anchor_support(tables(), *a, *b, lists->l);
    ASSERT_TRUE(anchor.found);
    // All four self-pairs tie at 90, so index 0 shows that the earliest wins.
    EXPECT_EQ(anchor.a_index, 0);
    EXPECT_EQ(anchor.b_index, 0);
    // Identical geometry: every other minutia adds the best term, 30.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lists->l[i].candidate[0].secondary, 90) << i;
    // It started at 5: the vote overwrites the secondary score even of a candidate it skips.
    EXPECT_EQ(lists->l[1].candidate[1].secondary, 0);
}

TEST(AnchorFilter, FarMinutiaeUseTheToleranceOfTheirDistance) {
    // The anchor minutia at x = -210, another one 420 pixels to its right (t = 30, angle
    // tolerance 1). In B the other one's partner lies at the distance given.
    struct Case {
        const char* what;
        Point b_partner;  // B's anchor partner stays at (-210, 0)
        int partner_index_shift;
        bool kept;
    };
    // The partner at (180, 60) is about 395 pixels from (-210, 0), only 25 short of 420, so that
    // case can fail by angle alone.
    const Case cases[] = {
        {"30 pixels nearer fits", {180, 0, 0}, 0, true},
        {"33 pixels nearer does not", {177, 0, 0}, 0, false},
        {"orientation 10 apart fits", {180, 0, 10}, 0, true},
        {"orientation 11 apart does not", {180, 0, 11}, 0, false},
        {"30 pixels off the line is within the angle tolerance", {180, 30, 0}, 0, true},
        {"60 pixels off the line is beyond it", {180, 60, 0}, 0, false},
        {"naming the anchor's partner loses support whatever the geometry", {180, 0, 0}, 1, false},
    };
    for (const Case& c : cases) {
        auto a = decoded({{210, 0, 0}, {-210, 0, 0}});
        auto b = decoded({c.b_partner, {-210, 0, 0}});
        auto lists = std::make_unique<Lists>();
        // The shift serves as the partner index: 0 names B's moved point, 1 the anchor's partner.
        lists->add(0, c.partner_index_shift, 50, 30);
        lists->add(1, 1, 60, 30);
        filter_by_anchor(tables(), *a, *b, lists->l, Anchor{true, 1, 1});
        EXPECT_EQ(lists->l[0].candidate[0].primary, c.kept ? 50 : 0) << c.what;
        EXPECT_EQ(lists->l[1].candidate[0].primary, 60) << "the anchor's own list stays";
    }
}

TEST(AnchorFilter, SupportBelowTenIsDropped) {
    auto a = decoded({{10, 0, 0}, {-10, 0, 0}});
    auto b = decoded({{10, 0, 0}, {-10, 0, 0}});
    auto lists = std::make_unique<Lists>();
    // Both candidates name the same partner with identical geometry, so only support 9 or 10 tells
    // them apart. The loser keeps its place with primary 0; sort_and_cut does the removing.
    lists->add(0, 0, 9, 30);
    lists->add(0, 0, 10, 30);
    lists->add(1, 1, 60, 30);
    filter_by_anchor(tables(), *a, *b, lists->l, Anchor{true, 1, 1});
    EXPECT_EQ(lists->l[0].candidate[0].primary, 0);
    EXPECT_EQ(lists->l[0].candidate[1].primary, 10);
}

}  // namespace
}  // namespace match
