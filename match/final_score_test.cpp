#include "match/final_score.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace match {
namespace {

TEST(FinalScore, ScoreFormulaExamples) {
    struct Case {
        int pairs, a_count, quality_sum, score;
    };
    const Case cases[] = {
        {4, 40, 400, 532},
        {4, 40, 0, 0},       // E = -138 clamps to 0
        {20, 40, 2000, 6721},
        {30, 40, 3000, 9976},
        {30, 30, 4500, 9999},  // D = 15000: saturated without the share factor
        {4, 30, 4500, 9999},
        {2, 40, 4000, 0},    // fewer than 3 pairs
        {8, 8, 100, 1875},   // nA below 30: D = W x 12.5, full share factor
    };
    for (const Case& c : cases) {
        EXPECT_EQ(score_from_quality(c.pairs, c.a_count, c.quality_sum), c.score)
            << "P=" << c.pairs << " nA=" << c.a_count << " W=" << c.quality_sum;
    }
}

struct Lists {
    CandidateList l[kMaxMinutiae];
    Lists() { std::memset(l, 0, sizeof l); }
    void pair(int i, int partner, int primary) {
        l[i].count = 1;
        l[i].candidate[0].partner = static_cast<std::uint8_t>(partner);
        l[i].candidate[0].primary = primary;
    }
};

TEST(FinalScore, WeightsFollowSlotPartnerCount) {
    struct Case {
        int quality;
        int partners;
        int weight;
    };
    for (const Case c : {Case{60, 4, 30}, Case{60, 5, 90}, Case{60, 2, 0}, Case{60, 3, 30},
                         Case{61, 4, 30}, Case{100, 8, 150}}) {
        auto lists = std::make_unique<Lists>();
        lists->pair(0, 1, 30);
        PairCandidate& p = lists->l[0].candidate[0];
        p.quality = c.quality;
        for (int s = 0; s < c.partners; ++s) p.slot_partner[s] = static_cast<std::uint8_t>(s + 1);
        EXPECT_EQ(quality_sum(lists->l, 1), c.weight) << c.quality << " with " << c.partners;
    }
    // A slot matched to B minutia 0 reads as unmatched.
    auto lists = std::make_unique<Lists>();
    lists->pair(0, 1, 30);
    PairCandidate& p = lists->l[0].candidate[0];
    p.quality = 60;
    const std::uint8_t partners[kNeighbourSlots] = {0, 3, 4, 5, 6, 0, 0, 0};
    std::memcpy(p.slot_partner, partners, sizeof partners);
    EXPECT_EQ(quality_sum(lists->l, 1), 30);
}

TEST(FinalScore, ExclusivityKeepsTheStrongerAndTheEarlierOnTies) {
    auto lists = std::make_unique<Lists>();
    lists->pair(0, 5, 40);  // ties with 3: keeps it
    lists->pair(1, 6, 19);  // too weak
    lists->pair(2, 7, 30);  // loses to 4
    lists->pair(3, 5, 40);
    lists->pair(4, 7, 31);
    lists->pair(6, 9, 25);  // no conflict
    make_pairing_exclusive(lists->l, 7);
    const bool paired[] = {true, false, false, false, true, false, true};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(lists->l[i].paired(), paired[i]) << i;
}

// A template whose neighbour slots are set by hand: slots[i] lists the neighbours of i.
std::unique_ptr<DecodedTemplate> graph(int count,
                                       std::initializer_list<std::initializer_list<int>> slots) {
    auto t = std::make_unique<DecodedTemplate>();
    std::memset(t.get(), 0xFF, sizeof *t);
    t->count = count;
    int i = 0;
    for (const auto& row : slots) {
        int k = 0;
        for (int n : row) t->slots[i].index[k++] = static_cast<std::uint8_t>(n);
        ++i;
    }
    return t;
}

TEST(FinalScore, GraphSupportCountsPathsOfUpToThreeSlots) {
    // j = 0 sees 1 and 2; 1 and 2 see only 0: a count of 2, so 0 goes, and then 1 and 2 see
    // nobody paired either.
    {
        auto a = graph(8, {{1, 2}, {0}, {0}, {}, {}, {}, {}, {}});
        auto lists = std::make_unique<Lists>();
        for (int i = 0; i < 3; ++i) lists->pair(i, i + 1, 30);
        EXPECT_EQ(keep_graph_supported(*a, lists->l), 0);
    }
    // With 2 in the slots of 1 the count of 0 reaches 3 (1, 2 through 1, 2 directly).
    {
        auto a = graph(8, {{1, 2}, {0, 2}, {0, 1}, {}, {}, {}, {}, {}});
        auto lists = std::make_unique<Lists>();
        for (int i = 0; i < 3; ++i) lists->pair(i, i + 1, 30);
        EXPECT_EQ(keep_graph_supported(*a, lists->l), 3);
    }
    // Unpaired neighbours and indexes beyond the count do not count.
    {
        auto a = graph(4, {{1, 2, 3, 5}, {0}, {0}, {0}});
        auto lists = std::make_unique<Lists>();
        lists->pair(0, 1, 30);
        lists->pair(1, 2, 30);
        lists->pair(2, 3, 30);
        EXPECT_EQ(keep_graph_supported(*a, lists->l), 0);
    }
}

TEST(FinalScore, PairListRowsAreAbsolutePositionsInIndexOrder) {
    auto a = std::make_unique<DecodedTemplate>();
    auto b = std::make_unique<DecodedTemplate>();
    a->count = 3;
    a->centre_x = 300;
    a->centre_y = 310;
    b->count = 3;
    b->centre_x = 200;
    b->centre_y = 210;
    for (int i = 0; i < 3; ++i) {
        a->minutiae[i] = {10 * i, -10 * i, 0};
        b->minutiae[i] = {-5 * i, 5 * i, 0};
    }
    auto lists = std::make_unique<Lists>();
    lists->pair(0, 2, 30);
    lists->pair(2, 1, 30);
    PairList out;
    ASSERT_EQ(write_pair_list(*a, *b, lists->l, out), 2);
    EXPECT_EQ(out.xa[0], 300);
    EXPECT_EQ(out.ya[0], 310);
    EXPECT_EQ(out.xb[0], 190);
    EXPECT_EQ(out.yb[0], 220);
    EXPECT_EQ(out.xa[1], 320);
    EXPECT_EQ(out.ya[1], 290);
    EXPECT_EQ(out.xb[1], 195);
    EXPECT_EQ(out.yb[1], 215);
}

}  // namespace
}  // namespace match
