/*
 * Checks the matcher through its public calls: the code for unusable records, the score levels for
 * equal, related and independent fingers, the pair list, and odd input such as arbitrary bytes or
 * reversed entries. Records come from seeded generators, so each run repeats the same data. The
 * helpers fill the outputs with marker values before each call where a test must tell a written
 * result from an untouched one. Prepared records are held to the results of the plain records,
 * byte for byte.
 */
#include "match/template_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "match/prepared_template.h"
#include "match/testing/synthetic_templates.h"
#include "template/finger_template.h"

namespace match {
namespace {

using tmpl::FingerTemplate;

// Has its own generator, so the same count and seed give the same record again; the test with
// reversed entries builds its partner this way.
FingerTemplate realistic(int count, unsigned seed) {
    std::mt19937 rng(seed);
    return testing::make_record(testing::random_minutiae(rng, count));
}

// A record with a given count byte over realistic entries (the count may exceed the entries).
FingerTemplate with_count(int count, unsigned seed) {
    // The 80 entries stay in place whatever the count says, so with_count(40, s) is not the same
    // record as realistic(40, s).
    FingerTemplate rec = realistic(80, seed);
    rec[tmpl::kOffsetCount] = static_cast<std::uint8_t>(count);
    return rec;
}

// A compact record in a buffer of exactly its size, so that a read beyond it is caught.
std::vector<std::uint8_t> compact_record(int count) {
    std::vector<std::uint8_t> rec(tmpl::kCompactSize, 0);
    tmpl::TemplateWriter w(rec, tmpl::Layout::Compact);
    w.write_header(count, 300, 300);
    std::mt19937 rng(7);
    const auto ms = testing::random_minutiae(rng, count);
    for (int i = 0; i < count; ++i) w.write_minutia(i, ms[static_cast<std::size_t>(i)]);
    return rec;
}

// The results of one call; pairs_untouched is true when every byte of the pair list still holds
// the fill pattern.
struct Outcome {
    std::int32_t rc;
    std::int32_t score;
    std::int32_t paired;
    bool pairs_untouched;
};

Outcome compare(const std::uint8_t* a, const std::uint8_t* b) {
    PairList pairs;
    // The markers 0x5A and -7 differ from what a failing call must leave behind, a score and count
    // of 0, so a zero afterwards proves that Compare wrote it. PairList is made of 32-bit arrays
    // without padding, so memcmp against a second filled list is exact.
    std::memset(&pairs, 0x5A, sizeof pairs);
    PairList untouched;
    std::memset(&untouched, 0x5A, sizeof untouched);
    std::int32_t score = -7, paired = -7;
    const std::int32_t rc = TemplateMatcher::Compare(a, b, &score, &paired, &pairs);
    return {rc, score, paired, std::memcmp(&pairs, &untouched, sizeof pairs) == 0};
}

TEST(TemplateMatcher, UnusableTemplatesGiveTheirSideCode) {
    const auto compact40 = compact_record(40);
    const FingerTemplate a7 = with_count(7, 1), a8 = with_count(8, 2), a40 = with_count(40, 3);
    const FingerTemplate b7 = with_count(7, 4), b40 = with_count(40, 5), b93 = with_count(93, 6);
    const FingerTemplate a93 = with_count(93, 8);
    // Differs from b93 in the capacity byte alone, so the record is unusable for two reasons and
    // the answer shows which check comes first.
    FingerTemplate b93_compact = b93;
    b93_compact[tmpl::kOffsetCapacity] = tmpl::kCompactCapacity;
    struct Case {
        const char* what;
        const std::uint8_t* a;
        const std::uint8_t* b;
        std::int32_t rc;
    };
    // A is judged before B, and its faults share one code: 7 against 7 gives kMatchBadA, not
    // kMatchFewB. An A with 8 minutiae is just enough to reach the checks of B, which have a code
    // for each fault.
    const Case cases[] = {
        {"A with 7 minutiae, before B is looked at", a7.data(), b7.data(), kMatchBadA},
        {"A with 93 minutiae", a93.data(), b40.data(), kMatchBadA},
        {"A compact", compact40.data(), b40.data(), kMatchBadA},
        {"A with 8, B with 7", a8.data(), b7.data(), kMatchFewB},
        {"B compact", a40.data(), compact40.data(), kMatchCompactB},
        {"B with 93 minutiae", a40.data(), b93.data(), kMatchManyB},
        {"B with 93 minutiae and compact: the count is checked first", a40.data(),
         b93_compact.data(), kMatchManyB},
    };
    for (const Case& c : cases) {
        const Outcome o = compare(c.a, c.b);
        EXPECT_EQ(o.rc, c.rc) << c.what;
        EXPECT_EQ(o.score, 0) << c.what;
        EXPECT_EQ(o.paired, 0) << c.what;
        EXPECT_TRUE(o.pairs_untouched) << c.what;
    }
}

// Everything a comparison gives: code, score, paired count and the pair list's bytes.
struct FullOutcome {
    std::int32_t rc, score, paired;
    PairList pairs;
    // The memcmp also covers the rows past the paired count, so a stray write there makes two
    // outcomes unequal even when all counted rows agree.
    bool operator==(const FullOutcome& o) const {
        return rc == o.rc && score == o.score && paired == o.paired &&
               std::memcmp(&pairs, &o.pairs, sizeof pairs) == 0;
    }
};

// The fill is needed for the equality test: rows that Compare does not write would otherwise hold
// indeterminate bytes. The overload for prepared records must use the same markers.
FullOutcome full_compare(const std::uint8_t* a, const std::uint8_t* b) {
    FullOutcome o;
    std::memset(&o.pairs, 0x5A, sizeof o.pairs);
    o.score = o.paired = -7;
    o.rc = TemplateMatcher::Compare(a, b, &o.score, &o.paired, &o.pairs);
    return o;
}

FullOutcome full_compare(const PreparedTemplate& a, const PreparedTemplate& b) {
    FullOutcome o;
    std::memset(&o.pairs, 0x5A, sizeof o.pairs);
    o.score = o.paired = -7;
    o.rc = TemplateMatcher::Compare(a, b, &o.score, &o.paired, &o.pairs);
    return o;
}

// A record prepared once answers every comparison, in either role and as often as it is
// compared, exactly as the record itself does: codes of unusable records included.
TEST(TemplateMatcher, PreparedRecordsCompareAsTheRecordsDo) {
    std::vector<std::vector<std::uint8_t>> records;
    auto add = [&](const FingerTemplate& t) { records.emplace_back(t.begin(), t.end()); };
    std::mt19937 rng(41);
    // Adds six fingers of 30 to 80 minutiae, each followed by a distorted capture of itself, so
    // the cross product contains related as well as unrelated pairs.
    for (int k = 0; k < 6; ++k) {
        const auto base = testing::random_minutiae(rng, 30 + 10 * k);
        add(testing::make_record(base));
        add(testing::make_record(testing::distort(rng, base, testing::random_distortion(rng))));
    }
    add(with_count(7, 1));
    add(with_count(93, 6));
    FingerTemplate compact = with_count(40, 5);
    compact[tmpl::kOffsetCapacity] = tmpl::kCompactCapacity;
    add(compact);
    std::vector<std::uint8_t> bytes(tmpl::kStandardSize);
    for (int k = 0; k < 4; ++k) {
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        bytes[tmpl::kOffsetCount] = static_cast<std::uint8_t>(8 + rng() % 85);
        bytes[tmpl::kOffsetCapacity] = 80;
        records.push_back(bytes);
    }
    std::vector<PreparedTemplate> prepared(records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        // Prepare answers kMatchOk for the unusable records too; their code appears when they are
        // compared.
        ASSERT_EQ(TemplateMatcher::Prepare(records[k].data(), prepared[k]), kMatchOk);
    }
    // The 19 records give 361 ordered pairs per round, each record with itself included. The
    // second round would reveal state that the first left behind in a prepared record or in the
    // matcher.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t p = 0; p < records.size(); ++p) {
            for (std::size_t q = 0; q < records.size(); ++q) {
                const FullOutcome want = full_compare(records[p].data(), records[q].data());
                EXPECT_TRUE(full_compare(prepared[p], prepared[q]) == want)
                    << p << " with " << q << " (round " << round << "): code " << want.rc;
            }
        }
    }
}

// The thresholds that the exported verification applies: a pass is a score strictly above.
constexpr std::int32_t kLevel1 = 766;
constexpr std::int32_t kLevel5 = 1721;
constexpr std::int32_t kLevel9 = 3197;

// The result of one comparison in one direction. After a failing code the score is 0, so a test
// that looks at the score alone counts a failure as not passing.
struct Direction {
    std::int32_t rc, score, paired;
};

Direction one_way(const FingerTemplate& a, const FingerTemplate& b, PairList* pairs = nullptr) {
    Direction d{};
    d.rc = TemplateMatcher::Compare(a.data(), b.data(), &d.score, &d.paired, pairs);
    return d;
}

// The sizes run from 40 to 76 minutiae, and both arguments are the same buffer. The bound of 30
// pairs does not ask that every minutia find its partner.
TEST(TemplateMatcher, SelfComparisonPassesTheHighestLevel) {
    for (unsigned seed = 0; seed < 10; ++seed) {
        const FingerTemplate t = realistic(40 + 4 * static_cast<int>(seed), seed);
        const Direction d = one_way(t, t);
        ASSERT_EQ(d.rc, kMatchOk) << seed;
        EXPECT_GT(d.score, kLevel9) << seed;
        EXPECT_GE(d.paired, 30) << seed;
    }
}

TEST(TemplateMatcher, SecondCaptureOfTheSameFingerPassesLevelFiveBothWays) {
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 200; ++trial) {
        const int n = std::uniform_int_distribution<int>(40, 80)(rng);
        const auto base = testing::random_minutiae(rng, n);
        // Kept in a variable so that a failing trial can print its shift and rotation.
        const testing::Distortion dist = testing::random_distortion(rng);
        const FingerTemplate a = testing::make_record(base);
        const FingerTemplate b = testing::make_record(testing::distort(rng, base, dist));
        const Direction ab = one_way(a, b), ba = one_way(b, a);
        // One condition for both directions, so a bad trial gives a single message with all four
        // numbers.
        EXPECT_TRUE(ab.rc == kMatchOk && ab.score > kLevel5 && ba.rc == kMatchOk && ba.score > kLevel5)
            << "trial " << trial << ": n " << n << ", shift " << dist.shift_x << "," << dist.shift_y
            << ", rotation " << dist.rotation_degrees << ": A-B " << ab.rc << "/" << ab.score
            << ", B-A " << ba.rc << "/" << ba.score;
    }
}

TEST(TemplateMatcher, IndependentFingersFailLevelOne) {
    std::mt19937 rng(77);
    int passes = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        const FingerTemplate a = realistic(std::uniform_int_distribution<int>(40, 80)(rng), rng());
        const FingerTemplate b = realistic(std::uniform_int_distribution<int>(40, 80)(rng), rng());
        const Direction ab = one_way(a, b), ba = one_way(b, a);
        // Adds 1 just when both directions pass; a high score one way is not enough.
        passes += ab.score > kLevel1 && ba.score > kLevel1;
    }
    // Allows one chance pass among the 1000 pairs.
    EXPECT_LE(passes, 1) << "independent pairs passing level 1 in both directions";
}

TEST(TemplateMatcher, PairListHoldsAbsolutePositionsOfPairedMinutiae) {
    std::mt19937 rng(5);
    const auto base = testing::random_minutiae(rng, 60);
    testing::Distortion d;
    d.shift_x = 25;
    d.shift_y = -10;
    // The centres differ on purpose: with equal ones, a list of relative positions would show the
    // same offsets between A and B as a list of absolute ones.
    const FingerTemplate a = testing::make_record(base, 300, 300);
    const FingerTemplate b = testing::make_record(testing::distort(rng, base, d), 256, 280);
    PairList pairs;
    std::memset(&pairs, 0x5A, sizeof pairs);
    const Direction r = one_way(a, b, &pairs);
    ASSERT_EQ(r.rc, kMatchOk);
    ASSERT_GE(r.paired, 4);
    // Larger than any position here, so the first row passes the order check.
    int last_xa = 1 << 30;
    // Example: a minutia of A at (10, 20) from its centre is listed as (310, 320). In B it lies at
    // (35, 10) from the centre, which is (291, 290), and 310 - 44 + 25 = 291, 320 - 20 - 10 = 290.
    for (int k = 0; k < r.paired; ++k) {
        // A shift of (25, -10) with B's centre at (256, 280): B = A - (44, 20) + (25, -10).
        EXPECT_EQ(pairs.xb[k], pairs.xa[k] - 44 + 25) << k;
        EXPECT_EQ(pairs.yb[k], pairs.ya[k] - 20 - 10) << k;
        // Equal x values are allowed, since two minutiae may share a column.
        EXPECT_LE(pairs.xa[k], last_xa) << "rows follow A's index order (descending x)";
        last_xa = pairs.xa[k];
    }
    // The index stays inside the array because the paired count cannot exceed A's 60 minutiae.
    EXPECT_EQ(pairs.xa[r.paired], 0x5A5A5A5A) << "no row beyond the paired count";
    // Without a pair list the same result.
    const Direction again = one_way(a, b);
    EXPECT_EQ(again.score, r.score);
    EXPECT_EQ(again.paired, r.paired);
}

// Records of arbitrary bytes in buffers of exactly 400 bytes: a read beyond is caught by the
// address sanitizer, and every result is one of the codes.
TEST(TemplateMatcher, ArbitraryBytesNeverFault) {
    std::mt19937 rng(99);
    // kMatchInitFailed is left out, so a failed table set-up fails this test as well.
    const std::int32_t codes[] = {kMatchOk, kMatchCompactB, kMatchBadA, kMatchFewB, kMatchNoMatch, kMatchManyB};
    std::vector<std::uint8_t> a(tmpl::kStandardSize), b(tmpl::kStandardSize);
    auto fill = [&](std::vector<std::uint8_t>& r, int variant) {
        for (auto& byte : r) byte = static_cast<std::uint8_t>(rng());
        if (variant == 0) return;  // anything at all
        r[tmpl::kOffsetCount] = static_cast<std::uint8_t>(8 + rng() % 85);  // a usable count
        r[tmpl::kOffsetCapacity] = 80;
        if (variant == 2) {  // small coordinates, so that many pairs form
            // Covers all 92 entry slots, (400 - 32) / 4, and cuts the two bytes to 0..63.
            for (int i = 32; i < 400; i += 4) {
                r[static_cast<std::size_t>(i + 1)] &= 0x3F;
                r[static_cast<std::size_t>(i + 2)] &= 0x3F;
            }
        }
    };
    // Runs through the nine combinations of variants: trial 5 fills A as variant 2 and B as
    // variant 1.
    for (int trial = 0; trial < 1500; ++trial) {
        fill(a, trial % 3);
        fill(b, (trial / 3) % 3);
        std::int32_t score = -1, paired = -1;
        PairList pairs;
        const std::int32_t rc = TemplateMatcher::Compare(a.data(), b.data(), &score, &paired, &pairs);
        ASSERT_NE(std::find(std::begin(codes), std::end(codes), rc), std::end(codes)) << rc;
        if (rc == kMatchOk) {
            EXPECT_TRUE(score >= 0 && score <= 9999) << score;
            // A success has at least four pairs, and each row belongs to a different minutia of A,
            // so A's count is the upper limit.
            EXPECT_TRUE(paired >= 4 && paired <= a[tmpl::kOffsetCount]) << paired;
        } else {
            // Both started at -1, so this shows that a failing call resets them.
            EXPECT_EQ(score, 0);
            EXPECT_EQ(paired, 0);
        }
    }
}

TEST(TemplateMatcher, CentresBeyondTheIndexAreServed) {
    std::mt19937 rng(8);
    const auto base = testing::random_minutiae(rng, 60);
    // The values include both ends of the unsigned 16-bit range and the neighbours 512 and 513.
    for (const int centre : {0, 1, 512, 513, 700, 65535}) {
        const FingerTemplate t = testing::make_record(base, centre, centre);
        const Direction d = one_way(t, t);
        EXPECT_EQ(d.rc, kMatchOk) << centre;
        EXPECT_GT(d.score, kLevel9) << centre;
        // Against the same minutiae around the usual centre: absolute positions differ, the
        // relative geometry is the same.
        const FingerTemplate usual = testing::make_record(base);
        // Asks for a successful code in both directions but sets no score level.
        EXPECT_EQ(one_way(t, usual).rc, kMatchOk) << centre;
        EXPECT_EQ(one_way(usual, t).rc, kMatchOk) << centre;
    }
}

TEST(TemplateMatcher, MinutiaeOutOfOrderStillCompare) {
    std::mt19937 rng(12);
    FingerTemplate t = realistic(50, 12);
    // Reverse the entries: ascending x hides candidates from the index, but nothing faults.
    for (int i = 0, j = 49; i < j; ++i, --j) {
        // Swaps whole four-byte entries, so each minutia keeps its own data: the first step
        // exchanges bytes 32 to 35 with bytes 228 to 231.
        for (int k = 0; k < 4; ++k) std::swap(t[static_cast<std::size_t>(32 + 4 * i + k)], t[static_cast<std::size_t>(32 + 4 * j + k)]);
    }
    // The partner is the same record in its original order, built again from the same count and
    // seed.
    const Direction d = one_way(t, realistic(50, 12));
    // The count and capacity bytes were not touched, so the codes for unusable records would be
    // wrong here; whether enough pairs are found is left open.
    EXPECT_TRUE(d.rc == kMatchOk || d.rc == kMatchNoMatch) << d.rc;
}

}  // namespace
}  // namespace match
