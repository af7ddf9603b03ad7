#include "eval/error_rates.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace eval {
namespace {

// Genuine 100 200 300 400, impostor 50 150 250: small enough to work out by hand.
ErrorRates hand_made() { return ErrorRates({{300, 100, 400, 200}, {250, 50, 150}}); }

TEST(ErrorRates, CountsAtThresholdsWithTiesRejected) {
    struct Case {
        std::int32_t threshold;
        std::size_t false_matches;
        std::size_t false_non_matches;
    };
    // A score equal to the threshold is not accepted: a genuine one is a false non-match,
    // an impostor one no false match.
    const Case cases[] = {{-1, 3, 0},  {49, 3, 0},  {50, 2, 0},  {99, 2, 0},   {100, 2, 1},
                          {149, 2, 1}, {150, 1, 1}, {250, 0, 2}, {399, 0, 3}, {400, 0, 4},
                          {9999, 0, 4}};
    const ErrorRates rates = hand_made();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        const RatePoint p = rates.at(c.threshold);
        EXPECT_EQ(p.false_matches, c.false_matches);
        EXPECT_EQ(p.false_non_matches, c.false_non_matches);
        EXPECT_DOUBLE_EQ(p.fmr, c.false_matches / 3.0);
        EXPECT_DOUBLE_EQ(p.fnmr, c.false_non_matches / 4.0);
    }
}

TEST(ErrorRates, ThresholdsAreMinusOneAndEachDistinctScore) {
    const ErrorRates rates({{5, 5, 7}, {7, 0}});
    EXPECT_EQ(rates.thresholds(), (std::vector<std::int32_t>{-1, 0, 5, 7}));
}

TEST(EqualErrorRate, Cases) {
    struct Case {
        const char* name;
        ScoreLists lists;
        double eer, low, high;
        std::int32_t threshold;
    };
    const Case cases[] = {
        // t1 = 150 (FNMR 1/4 <= FMR 1/3), t2 = 200 (2/4 >= 1/3); t1 has the smaller sum.
        {"hand made", {{100, 200, 300, 400}, {50, 150, 250}}, 7.0 / 24, 0.25, 1.0 / 3, 150},
        // Apart: at 2 both rates are 0.
        {"separated", {{10, 20}, {1, 2}}, 0.0, 0.0, 0.0, 2},
        // One score each, tied: t1 = -1 (0, 1) and t2 = 100 (1, 0) have equal sums; t1 wins.
        {"all tied", {{100}, {100}}, 0.5, 0.0, 1.0, -1},
        // Reversed: every impostor scores above every genuine pair.
        {"reversed", {{1, 2}, {10, 20}}, 1.0, 1.0, 1.0, 2},
        // A crossing exactly at a score: at 20, FNMR 2/4 = FMR 1/2.
        {"crossing", {{10, 20, 30, 40}, {5, 15, 25, 35}}, 0.5, 0.5, 0.5, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<EqualErrorRate> e = equal_error_rate(ErrorRates(c.lists));
        ASSERT_TRUE(e.has_value());
        EXPECT_DOUBLE_EQ(e->eer, c.eer);
        EXPECT_DOUBLE_EQ(e->low, c.low);
        EXPECT_DOUBLE_EQ(e->high, c.high);
        EXPECT_EQ(e->threshold, c.threshold);
    }
}

TEST(EqualErrorRate, UndefinedWithoutBothKindsOfPairs) {
    EXPECT_FALSE(equal_error_rate(ErrorRates({{1, 2}, {}})));
    EXPECT_FALSE(equal_error_rate(ErrorRates({{}, {1, 2}})));
}

TEST(FnmrAtFmr, CountsDecideNotRoundedShares) {
    // 100 impostor scores 0..99: "1 in 100" allows exactly one false match (threshold 98).
    ScoreLists lists;
    for (int s = 0; s < 100; ++s) lists.impostor.push_back(s);
    lists.genuine = {98, 99, 500};
    const ErrorRates rates(lists);
    struct Case {
        std::int64_t one_in;
        std::int32_t threshold;
        std::size_t false_non_matches;
    };
    const Case cases[] = {{100, 98, 1}, {1000, 99, 2}, {0, 99, 2}, {50, 97, 0}, {1, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.one_in);
        const std::optional<RatePoint> p = fnmr_at_fmr(rates, c.one_in);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->threshold, c.threshold);
        EXPECT_EQ(p->false_non_matches, c.false_non_matches);
    }
    EXPECT_FALSE(fnmr_at_fmr(ErrorRates({{1}, {}}), 100));
}

TEST(DetPoints, OnePerThresholdWithMonotoneRates) {
    const ErrorRates rates = hand_made();
    const std::vector<RatePoint> det = det_points(rates);
    ASSERT_EQ(det.size(), rates.thresholds().size());
    for (std::size_t i = 1; i < det.size(); ++i) {
        EXPECT_LE(det[i].fmr, det[i - 1].fmr);
        EXPECT_GE(det[i].fnmr, det[i - 1].fnmr);
    }
    EXPECT_DOUBLE_EQ(det.front().fmr, 1.0);
    EXPECT_DOUBLE_EQ(det.back().fnmr, 1.0);
}

}  // namespace
}  // namespace eval
