// The six exported functions on the real matcher: result codes for unusable records, null
// pointers and bad levels, the versions, and agreement between the functions on realistic
// records. Records are copied to heap blocks of exactly 400 bytes, so that the sanitizer build
// catches any read beyond a record.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>

#include "match/testing/synthetic_templates.h"
#include "match/ziz.h"
#include "template/finger_template.h"

namespace {

using tmpl::FingerTemplate;

// The caller owns the block; in a call such as f(on_heap(r).get()) it lives until the full
// expression ends.
std::unique_ptr<unsigned char[]> on_heap(const FingerTemplate& record) {
    auto copy = std::make_unique<unsigned char[]>(ZIZ_TEMPLATE_SIZE);
    std::memcpy(copy.get(), record.data(), ZIZ_TEMPLATE_SIZE);
    return copy;
}

// The same seed and count give the same record within one build. A count above the standard
// capacity is cut by make_record.
FingerTemplate realistic(unsigned seed, int count) {
    std::mt19937 rng(seed);
    return match::testing::make_record(match::testing::random_minutiae(rng, count));
}

// Takes the record by value, so the caller's good record stays intact for the next case.
FingerTemplate with_byte(FingerTemplate r, int at, std::uint8_t value) {
    r[at] = value;
    return r;
}

TEST(ZizInterface, Versions) {
    EXPECT_EQ(ZIZ_GetMatVersion(), 3253);
    FingerTemplate r{};
    // Byte 20 is the high byte and byte 21 stays 0: 5 * 256 + 0 = 1280.
    r[20] = 5;
    EXPECT_EQ(ZIZ_GetMinVersion(on_heap(r).get()), 1280);
    EXPECT_EQ(ZIZ_GetMinVersion(nullptr), 0);
}

// Each case changes one byte of a usable record, so the expected code has a single cause: byte 13
// is the minutia count, byte 19 tells the layout. Counts 7 and 93 lie just outside the accepted
// 8..92. Entries start at byte 32 and take 4 bytes each, so 92 of them end exactly at byte 400,
// and reading a 93rd would leave the heap block.
TEST(ZizInterface, UnusableRecordsGiveTheirSidesCode) {
    const FingerTemplate good = realistic(1, 50);
    struct Case {
        const char* what;
        FingerTemplate a, b;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"A with 7 minutiae", with_byte(good, 13, 7), good, ZIZ_BAD_A},
        {"B with 7 minutiae", good, with_byte(good, 13, 7), ZIZ_FEW_B},
        {"A compact", with_byte(good, 19, 62), good, ZIZ_BAD_A},
        {"B compact", good, with_byte(good, 19, 62), ZIZ_COMPACT_B},
        {"A with 93 minutiae", with_byte(good, 13, 93), good, ZIZ_BAD_A},
        {"B with 93 minutiae", good, with_byte(good, 13, 93), ZIZ_MANY_B},
        {"B with 255 minutiae", good, with_byte(good, 13, 255), ZIZ_MANY_B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto a = on_heap(c.a);
        const auto b = on_heap(c.b);
        // Starting from -1 shows that a failed comparison really writes 0 to both outputs.
        std::int32_t score = -1;
        std::int32_t paired = -1;
        EXPECT_EQ(ZIZ_CompareTwo(a.get(), b.get(), &score, &paired), c.expected);
        EXPECT_EQ(score, 0);
        EXPECT_EQ(paired, 0);
        for (std::int32_t level : {0, 5, 9})
            EXPECT_EQ(ZIZ_VerifyOne2One(a.get(), b.get(), level), ZIZ_NO_MATCH_AT_LEVEL);
        // A comparison that fails yields no pairs, hence no suspicion, whichever side is unusable.
        EXPECT_EQ(ZIZ_FakeTest(a.get(), b.get()), ZIZ_OK);
    }
}

TEST(ZizInterface, NullTemplatesDoNotCrash) {
    const auto good = on_heap(realistic(2, 50));
    const unsigned char* none = nullptr;
    std::int32_t score = -1;
    std::int32_t paired = -1;
    EXPECT_EQ(ZIZ_CompareTwo(none, good.get(), &score, &paired), ZIZ_BAD_A);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(paired, 0);
    EXPECT_EQ(ZIZ_CompareTwo(good.get(), none, &score, &paired), ZIZ_FEW_B);
    // With both templates null, A is tested first and decides the code; null outputs are simply
    // not written.
    EXPECT_EQ(ZIZ_CompareTwo(none, none, nullptr, nullptr), ZIZ_BAD_A);
    EXPECT_EQ(ZIZ_VerifyOne2One(none, good.get(), 5), ZIZ_NO_MATCH_AT_LEVEL);
    EXPECT_EQ(ZIZ_VerifyOne2One(good.get(), none, 5), ZIZ_NO_MATCH_AT_LEVEL);
    // A null probe makes both enrolled comparisons fail, so the answer is the plain no-match code,
    // not an error of its own.
    EXPECT_EQ(ZIZ_Verify(good.get(), good.get(), none, 5), ZIZ_NO_MATCH);
    EXPECT_EQ(ZIZ_Verify(none, none, good.get(), 5), ZIZ_NO_MATCH);
    EXPECT_EQ(ZIZ_FakeTest(none, good.get()), ZIZ_OK);
    EXPECT_EQ(ZIZ_FakeTest(good.get(), none), ZIZ_OK);
}

// The record is compared with itself, so a refusal can only come from the level. The range test
// converts the level to unsigned: -1 becomes 4294967295 and INT32_MIN becomes 2147483648, both far
// above 9.
TEST(ZizInterface, LevelsOutsideZeroToNine) {
    const auto t = on_heap(realistic(3, 60));
    for (std::int32_t level : {-1, 10, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(ZIZ_VerifyOne2One(t.get(), t.get(), level), ZIZ_BAD_LEVEL);
        EXPECT_EQ(ZIZ_Verify(t.get(), t.get(), t.get(), level), ZIZ_BAD_LEVEL);
    }
}

// The functions must agree with the comparison they are built on, whatever its scores.
TEST(ZizInterface, FunctionsAgreeWithTheirComparisons) {
    for (unsigned seed = 10; seed < 16; ++seed) {
        SCOPED_TRACE(seed);
        // Seeds 10 to 15 give 72, 80, 40, 48, 56 and 64 minutiae, from the low end of the
        // realistic range to the full standard capacity.
        const auto t = on_heap(realistic(seed, 40 + 8 * static_cast<int>(seed % 6)));
        // The offset of 100 keeps these seeds apart from those of t, so the two records come from
        // unrelated draws.
        const auto other = on_heap(realistic(seed + 100, 60));
        std::int32_t self = 0, self_paired = 0, ab = 0, ab_paired = 0, ba = 0, ba_paired = 0;
        const std::int32_t rc_self = ZIZ_CompareTwo(t.get(), t.get(), &self, &self_paired);
        const std::int32_t rc_ab = ZIZ_CompareTwo(t.get(), other.get(), &ab, &ab_paired);
        const std::int32_t rc_ba = ZIZ_CompareTwo(other.get(), t.get(), &ba, &ba_paired);
        // Too few consistent pairs is a legitimate outcome for realistic records; any other code
        // would mean that a record was refused as unusable.
        for (std::int32_t rc : {rc_self, rc_ab, rc_ba})
            EXPECT_TRUE(rc == ZIZ_OK || rc == ZIZ_NO_MATCH) << rc;
        // Written out again instead of taken from ziz_rules.h, so that the expectations do not
        // follow a change to that table.
        const std::int32_t thresholds[] = {627, 766, 915, 1125, 1425, 1721, 2050, 2383, 2724, 3197};
        for (std::int32_t level = 0; level <= 9; ++level) {
            const std::int32_t t_level = thresholds[level];
            // Both directions are the same comparison here, so one score decides. A score equal to
            // the threshold fails: 627 does not pass level 0, 628 does.
            EXPECT_EQ(ZIZ_VerifyOne2One(t.get(), t.get(), level),
                      rc_self == ZIZ_OK && self > t_level ? ZIZ_OK : ZIZ_NO_MATCH_AT_LEVEL);
            EXPECT_EQ(ZIZ_VerifyOne2One(t.get(), other.get(), level),
                      rc_ab == ZIZ_OK && rc_ba == ZIZ_OK && ab > t_level && ba > t_level
                          ? ZIZ_OK
                          : ZIZ_NO_MATCH_AT_LEVEL);
            // One-to-one needs both directions to pass, while ZIZ_Verify takes the better one. A
            // failed direction counts as 0, which cannot pass even the lowest threshold.
            const std::int32_t best = std::max(rc_ab == ZIZ_OK ? ab : 0, rc_ba == ZIZ_OK ? ba : 0);
            // The unrelated record is enrolled first and t second, with t as the probe. A match
            // therefore comes from the better direction against the unrelated record or, failing
            // that, from t against itself, which exercises the fallback to the second template.
            EXPECT_EQ(
                ZIZ_Verify(other.get(), t.get(), t.get(), level),
                best > t_level || (rc_self == ZIZ_OK && self > t_level) ? ZIZ_OK : ZIZ_NO_MATCH);
        }
        // A record against itself pairs every minutia with itself at the same place.
        EXPECT_EQ(ZIZ_FakeTest(t.get(), t.get()), rc_self == ZIZ_OK ? ZIZ_FAKE_SUSPECTED : ZIZ_OK);
    }
}

}  // namespace
