// The exported functions' rules, driven by a scripted matcher: exact thresholds, the way the
// two directions combine, which comparisons run, the fake-finger sums and null templates.
#include "match/ziz_rules.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <map>
#include <utility>
#include <vector>

namespace match::ziz {
namespace {

using Record = std::array<std::uint8_t, 400>;

// One scripted answer. `paired` is set independently of `rows`, so a test that feeds the pair list
// has to keep the two in step itself.
struct Outcome {
    std::int32_t rc = kMatchOk;
    std::int32_t score = 0;
    std::int32_t paired = 0;
    std::vector<std::array<int, 4>> rows;  // xa, ya, xb, yb
};

// Answers each (A, B) pair of records as scripted and records the order of the calls.
class ScriptedMatcher {
  public:
    // The key is the two data addresses in call order, so (a, b) and (b, a) are separate entries,
    // and scripting the same order again replaces the first answer. Only pointers are kept, so the
    // records must outlive the matcher.
    void script(const Record& a, const Record& b, Outcome outcome) {
        outcomes_[{a.data(), b.data()}] = std::move(outcome);
    }

    std::int32_t operator()(const std::uint8_t* a, const std::uint8_t* b, std::int32_t* score,
                            std::int32_t* paired, PairList* pairs) {
        EXPECT_NE(a, nullptr);
        EXPECT_NE(b, nullptr);
        // Logged before the lookup, so comparisons that fail or were not scripted count in `calls`
        // too.
        calls.emplace_back(a, b);
        const auto it = outcomes_.find({a, b});
        if (it == outcomes_.end()) {
            // Marks the test as failed but still returns a code, so the function under test can
            // finish and `it` is not dereferenced at the end of the map.
            ADD_FAILURE() << "unscripted comparison";
            return kMatchNoMatch;
        }
        const Outcome& o = it->second;
        if (o.rc != kMatchOk) return o.rc;  // like the core: nothing written on failure
        *score = o.score;
        *paired = o.paired;
        if (pairs != nullptr)
            for (std::size_t k = 0; k < o.rows.size(); ++k) {
                pairs->xa[k] = o.rows[k][0];
                pairs->ya[k] = o.rows[k][1];
                pairs->xb[k] = o.rows[k][2];
                pairs->yb[k] = o.rows[k][3];
            }
        return o.rc;
    }

    std::vector<std::pair<const std::uint8_t*, const std::uint8_t*>> calls;

  private:
    std::map<std::pair<const std::uint8_t*, const std::uint8_t*>, Outcome> outcomes_;
};

// The count of 12 is what CompareTwo expects back on success. There are no rows, so a pair list
// handed to the matcher keeps its contents.
Outcome scored(std::int32_t score) {
    return {kMatchOk, score, 12, {}};
}
// The zeros do not reach the caller, because the matcher returns before writing. A zero seen after
// a failure therefore comes from the function under test.
Outcome failed(std::int32_t rc) {
    return {rc, 0, 0, {}};
}

// Built once, on the first call, and shared by the tests that need the distance table.
const MatcherTables& tables() {
    static const MatcherTables t = [] {
        MatcherTables built{};
        build_matcher_tables(built);
        return built;
    }();
    return t;
}

// The contents are identical; the matcher tells the records apart by address alone, so each role
// needs its own object.
const Record a{}, b{}, enrolled_1{}, enrolled_2{}, probe{};

// A score has to exceed the level's threshold in both orders. A matcher error in either order is
// not passed on but becomes the same refusal as a low score.
TEST(VerifyOneToOne, BothDirectionsMustPassStrictly) {
    struct Case {
        std::int32_t level;
        Outcome ab, ba;
        std::int32_t expected;
    };
    // The scores sit on both sides of each limit: level 0 passes with 628 twice and is refused
    // when either side is 627, level 5 turns between 1721 and 1722, level 9 between 3197 and 3198.
    // A 9999 in one direction does not make up for a miss in the other.
    const Case cases[] = {
        {0, scored(627), scored(628), ZIZ_NO_MATCH_AT_LEVEL},
        {0, scored(628), scored(627), ZIZ_NO_MATCH_AT_LEVEL},
        {0, scored(628), scored(628), ZIZ_OK},
        {5, scored(1722), scored(1722), ZIZ_OK},
        {5, scored(1721), scored(9999), ZIZ_NO_MATCH_AT_LEVEL},
        {9, scored(3198), scored(3198), ZIZ_OK},
        {9, scored(9999), scored(3197), ZIZ_NO_MATCH_AT_LEVEL},
        {0, failed(kMatchNoMatch), scored(9999), ZIZ_NO_MATCH_AT_LEVEL},
        {0, scored(9999), failed(kMatchBadA), ZIZ_NO_MATCH_AT_LEVEL},
        {3, failed(kMatchManyB), failed(kMatchFewB), ZIZ_NO_MATCH_AT_LEVEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", scores " + std::to_string(c.ab.score) +
                     " and " + std::to_string(c.ba.score));
        ScriptedMatcher m;
        m.script(a, b, c.ab);
        m.script(b, a, c.ba);
        EXPECT_EQ(verify_one_to_one(m, a.data(), b.data(), c.level), c.expected);
    }
}

TEST(SecurityLevel, OutsideZeroToNineIsRefusedByBothVerifications) {
    // -1 and 10 are the nearest values outside the range; the two INT32 limits cover the far ends.
    // Nothing is scripted, so a comparison would also be reported by the matcher itself.
    for (std::int32_t level : {-1, 10, 11, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(level);
        ScriptedMatcher m;
        EXPECT_EQ(verify_one_to_one(m, a.data(), b.data(), level), ZIZ_BAD_LEVEL);
        EXPECT_EQ(verify(m, enrolled_1.data(), enrolled_2.data(), probe.data(), level),
                  ZIZ_BAD_LEVEL);
        EXPECT_TRUE(m.calls.empty()) << "compared before checking the level";
    }
}

// One passing direction is enough here, unlike in verify_one_to_one. The comparisons go in groups
// of two: both directions against enrolled 1 run even if the first already passes, and enrolled 2
// is tried only when neither did.
TEST(Verify, EitherDirectionOfEitherEnrolledTemplate) {
    struct Case {
        const char* what;
        std::int32_t level;
        Outcome p_e1, e1_p, p_e2, e2_p;
        std::int32_t expected;
        std::size_t comparisons;
    };
    const Outcome none = failed(kMatchNoMatch);
    // In the third case 1721 and 1000 both miss level 5 and so does 0, then 1722 passes on the
    // fourth comparison. The fourth case passes on its third comparison and still makes four.
    const Case cases[] = {
        {"enrolled 1, probe first", 5, scored(1722), scored(10), none, none, ZIZ_OK, 2},
        {"enrolled 1, enrolled first", 5, scored(10), scored(1722), none, none, ZIZ_OK, 2},
        {"enrolled 2 in one direction only", 5, scored(1721), scored(1000), scored(0), scored(1722),
         ZIZ_OK, 4},
        {"enrolled 2 after a failed enrolled 1", 0, failed(kMatchBadA), failed(kMatchFewB),
         scored(628), none, ZIZ_OK, 4},
        {"threshold itself fails", 0, scored(627), scored(627), scored(627), scored(627),
         ZIZ_NO_MATCH, 4},
        {"both enrolled templates empty", 0, failed(kMatchFewB), failed(kMatchBadA),
         failed(kMatchFewB), failed(kMatchBadA), ZIZ_NO_MATCH, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedMatcher m;
        m.script(probe, enrolled_1, c.p_e1);
        m.script(enrolled_1, probe, c.e1_p);
        m.script(probe, enrolled_2, c.p_e2);
        m.script(enrolled_2, probe, c.e2_p);
        EXPECT_EQ(verify(m, enrolled_1.data(), enrolled_2.data(), probe.data(), c.level),
                  c.expected);
        EXPECT_EQ(m.calls.size(), c.comparisons);
    }
}

// Matcher codes come back unchanged, where the verifications fold them into a no-match answer.
TEST(CompareTwo, PassesTheCodeAndWritesValuesOnlyOnSuccess) {
    struct Case {
        Outcome outcome;
        std::int32_t score, paired;
    };
    const Case cases[] = {{scored(4321), 4321, 12},
                          {failed(kMatchNoMatch), 0, 0},
                          {failed(kMatchCompactB), 0, 0},
                          {failed(kMatchManyB), 0, 0},
                          {failed(kMatchInitFailed), 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome.rc);
        ScriptedMatcher m;
        m.script(a, b, c.outcome);
        // -7 is not an expected result in any case, so reading 0 after a failure proves that
        // compare_two cleared the outputs.
        std::int32_t score = -7;
        std::int32_t paired = -7;
        EXPECT_EQ(compare_two(m, a.data(), b.data(), &score, &paired), c.outcome.rc);
        EXPECT_EQ(score, c.score);
        EXPECT_EQ(paired, c.paired);
        // Null outputs are allowed. The scripted matcher writes through its pointers on success
        // without checking them, so compare_two has to give it storage of its own.
        EXPECT_EQ(compare_two(m, a.data(), b.data(), nullptr, nullptr), c.outcome.rc);
        // Stops the test on a mismatch, since calls[0] is read next. Two calls mean one comparison
        // for each compare_two.
        ASSERT_EQ(m.calls.size(), 2u);
        EXPECT_EQ(m.calls[0], std::make_pair(a.data(), b.data()))
            << "A must be compared with B, not B with A";
    }
}

// count pairs, each with B's minutia offset by (dx, dy) from A's.
Outcome pairs_apart(int count, int dx, int dy) {
    // The pairs start 5 px apart along x but share one displacement, so they all carry the same
    // weight. `paired` equals the number of rows, as the weight sum needs.
    Outcome o{kMatchOk, 3000, count, {}};
    for (int k = 0; k < count; ++k)
        o.rows.push_back({100 + 5 * k, 200, 100 + 5 * k + dx, 200 + dy});
    return o;
}

// The sum is relative to the number of pairs: full coincidence gives 1000 for ten pairs, and three
// coinciding out of four give 1000 * 3 / 4 = 750. Of the sums tried, 710 and above raise suspicion
// while 570 and below do not.
TEST(FakeTest, WeightOfCoincidingPairs) {
    struct Case {
        const char* what;
        Outcome outcome;
        std::int32_t sum;
        std::int32_t expected;
    };
    // Pairs are moved far enough apart to weigh nothing while `paired` stays 4, so the sum drops
    // from 1000 to 750 and then to 500.
    Outcome three_of_four = pairs_apart(4, 0, 0);
    three_of_four.rows[3] = {0, 0, 40, 40};
    Outcome two_of_four = three_of_four;
    two_of_four.rows[2] = {0, 0, -30, 0};
    const Case cases[] = {
        {"10 pairs at the same places", pairs_apart(10, 0, 0), 1000, ZIZ_FAKE_SUSPECTED},
        {"10 pairs 1 px apart", pairs_apart(10, 1, 0), 850, ZIZ_FAKE_SUSPECTED},
        {"10 pairs 2 px apart", pairs_apart(10, 0, -2), 710, ZIZ_FAKE_SUSPECTED},
        {"10 pairs 3 px apart", pairs_apart(10, -3, 0), 570, ZIZ_OK},
        {"10 pairs 7 px apart", pairs_apart(10, 0, 7), 0, ZIZ_OK},
        {"3 of 4 coincide", three_of_four, 750, ZIZ_FAKE_SUSPECTED},
        {"2 of 4 coincide", two_of_four, 500, ZIZ_OK},
        {"beyond the table", pairs_apart(10, 150, 0), 0, ZIZ_OK},
        {"a real shift", pairs_apart(10, 149, 149), 0, ZIZ_OK},
        {"failed comparison", failed(kMatchNoMatch), 0, ZIZ_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A failed comparison has no pairs to weigh, so only the verdict of fake_test is checked
        // for it.
        if (c.outcome.rc == kMatchOk) {
            PairList pairs{};
            for (std::size_t k = 0; k < c.outcome.rows.size(); ++k) {
                pairs.xa[k] = c.outcome.rows[k][0];
                pairs.ya[k] = c.outcome.rows[k][1];
                pairs.xb[k] = c.outcome.rows[k][2];
                pairs.yb[k] = c.outcome.rows[k][3];
            }
            EXPECT_EQ(fake_weight_sum(pairs, c.outcome.paired, tables().distance), c.sum);
        }
        ScriptedMatcher m;
        m.script(a, b, c.outcome);
        EXPECT_EQ(fake_test(m, a.data(), b.data(), tables().distance), c.expected);
        // Only one direction is compared, in contrast to the verifications.
        EXPECT_EQ(m.calls.size(), 1u);
    }
}

TEST(NullTemplates, AnsweredAsUnusableWithoutComparing) {
    ScriptedMatcher m;  // EXPECTs that it never sees a null record
    // Only enrolled 2 against the probe is scripted; a comparison of other records would fail the
    // test.
    m.script(probe, enrolled_2, scored(9999));
    m.script(enrolled_2, probe, scored(9999));
    const std::uint8_t* none = nullptr;
    std::int32_t score = -1;
    std::int32_t paired = -1;
    EXPECT_EQ(compare_two(m, none, b.data(), &score, &paired), ZIZ_BAD_A);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(paired, 0);
    EXPECT_EQ(compare_two(m, a.data(), none, &score, &paired), ZIZ_FEW_B);
    // With both templates missing, A decides the code.
    EXPECT_EQ(compare_two(m, none, none, &score, &paired), ZIZ_BAD_A);
    EXPECT_EQ(verify_one_to_one(m, none, b.data(), 5), ZIZ_NO_MATCH_AT_LEVEL);
    EXPECT_EQ(verify_one_to_one(m, a.data(), none, 5), ZIZ_NO_MATCH_AT_LEVEL);
    EXPECT_EQ(verify(m, enrolled_1.data(), enrolled_2.data(), none, 5), ZIZ_NO_MATCH);
    EXPECT_EQ(verify(m, none, none, probe.data(), 5), ZIZ_NO_MATCH);
    // A missing enrolled template is a failed comparison; the other one still counts.
    EXPECT_EQ(verify(m, none, enrolled_2.data(), probe.data(), 5), ZIZ_OK);
    EXPECT_EQ(fake_test(m, none, b.data(), tables().distance), ZIZ_OK);
    EXPECT_EQ(fake_test(m, a.data(), none, tables().distance), ZIZ_OK);
    EXPECT_EQ(min_version(none), 0);
    // Both calls come from the verification with only enrolled 1 missing: the probe against
    // enrolled 2, in each direction.
    EXPECT_EQ(m.calls.size(), 2u);
}

// Byte 20 is the high byte and byte 21 the low one: 5 * 256 + 0 = 1280, and 0 * 256 + 3 = 3. Two
// 0xff bytes must give 65535, which fails if either is sign-extended.
TEST(MinVersion, FlagsByteThenCoreElementNine) {
    Record r{};
    r[20] = 5;
    EXPECT_EQ(min_version(r.data()), 1280);
    r[21] = 0xff;
    r[20] = 0xff;
    EXPECT_EQ(min_version(r.data()), 65535);
    r[19] = 0xff;  // neighbours are not read
    r[22] = 0xff;
    r[20] = 0;
    r[21] = 3;
    EXPECT_EQ(min_version(r.data()), 3);
}

}  // namespace
}  // namespace match::ziz
