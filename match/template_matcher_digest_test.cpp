// A fingerprint of the matcher's results over many pairs: every result code, score, paired
// count and pair list folded into one hash. The matcher's results are fixed, so any rework of
// its implementation (tables, memory layout, early rejects) must leave this value unchanged.
// A change here means a changed result somewhere; the per-group hashes say which kind of pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "match/template_matcher.h"
#include "match/testing/synthetic_templates.h"
#include "template/finger_template.h"

namespace match {
namespace {

using tmpl::FingerTemplate;

// A 64-bit FNV-1a hash, started from that algorithm's standard offset basis and multiplied by its
// standard prime. The state depends on the order of the calls as well as on the values, so the
// groups below must keep their sequence of comparisons.
class Digest {
  public:
    // Takes the four bytes lowest first by shifting, so the hash does not depend on the machine's
    // byte order: 104 goes in as 0x68, 0, 0, 0. A zero byte changes nothing in the XOR but still
    // multiplies.
    void add(std::int32_t v) {
        for (int k = 0; k < 4; ++k) {
            hash_ ^= static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
            hash_ *= 0x100000001B3ull;
        }
    }
    std::uint64_t value() const { return hash_; }

  private:
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

// A failing comparison leaves the paired count at 0, so it adds just its code and two zeros; a
// successful one adds four more values per paired row.
void add_comparison(Digest& d, const std::uint8_t* a, const std::uint8_t* b) {
    PairList pairs;
    std::memset(&pairs, 0, sizeof pairs);
    std::int32_t score = -1, paired = -1;
    const std::int32_t rc = TemplateMatcher::Compare(a, b, &score, &paired, &pairs);
    d.add(rc);
    d.add(score);
    d.add(paired);
    for (int k = 0; k < paired && k < kMaxMinutiae; ++k) {
        d.add(pairs.xa[k]);
        d.add(pairs.ya[k]);
        d.add(pairs.xb[k]);
        d.add(pairs.yb[k]);
    }
}

// A with B and B with A can give different results, so both go into the hash.
void add_both_ways(Digest& d, const FingerTemplate& a, const FingerTemplate& b) {
    add_comparison(d, a.data(), b.data());
    add_comparison(d, b.data(), a.data());
}

// Cycles through the five counts by trial number. The callers cap the result at 80, so trial 4
// yields 80 rather than 92.
int minutiae_for(int trial) {
    static constexpr int kCounts[] = {40, 80, 8, 57, 92};
    return kCounts[trial % 5];
}

std::uint64_t genuine_digest() {
    std::mt19937 rng(31);
    Digest d;
    for (int trial = 0; trial < 120; ++trial) {
        const auto base = testing::random_minutiae(rng, std::min(minutiae_for(trial), 80));
        const auto seen = testing::distort(rng, base, testing::random_distortion(rng));
        // Trials 0, 7, 14 and so on move the second record's centre to x = 520, which brings
        // larger absolute positions into the hash.
        const int cx = trial % 7 == 0 ? 520 : testing::kImageCentre;
        add_both_ways(d, testing::make_record(base), testing::make_record(seen, cx, 290));
    }
    return d.value();
}

std::uint64_t impostor_digest() {
    std::mt19937 rng(32);
    Digest d;
    for (int trial = 0; trial < 120; ++trial) {
        const FingerTemplate a =
            testing::make_record(testing::random_minutiae(rng, std::min(minutiae_for(trial), 80)));
        // The count for trial + 1 gives the two fingers unequal sizes: (40, 80), (80, 8), (8, 57),
        // (57, 80), (80, 40). A and B are built in separate statements, which fixes the order of
        // their draws from rng.
        const FingerTemplate b = testing::make_record(
            testing::random_minutiae(rng, std::min(minutiae_for(trial + 1), 80)));
        add_both_ways(d, a, b);
    }
    return d.value();
}

// Entries in a random order, not in descending x.
FingerTemplate shuffled(std::mt19937& rng, FingerTemplate rec) {
    const int n = rec[tmpl::kOffsetCount];
    // A Fisher-Yates shuffle on a copy of the record. Each entry is four bytes from offset 32 on
    // and moves as a whole: entry 2 is bytes 40 to 43.
    for (int i = n - 1; i > 0; --i) {
        const int j = static_cast<int>(rng() % static_cast<unsigned>(i + 1));
        for (int k = 0; k < 4; ++k)
            std::swap(rec[static_cast<std::size_t>(32 + 4 * i + k)],
                      rec[static_cast<std::size_t>(32 + 4 * j + k)]);
    }
    return rec;
}

std::uint64_t unordered_digest() {
    std::mt19937 rng(33);
    Digest d;
    for (int trial = 0; trial < 60; ++trial) {
        const auto base = testing::random_minutiae(rng, 40 + trial % 41);
        const auto seen = testing::distort(rng, base, testing::random_distortion(rng));
        const FingerTemplate a = testing::make_record(base), b = testing::make_record(seen);
        add_both_ways(d, shuffled(rng, a), b);
        add_both_ways(d, a, shuffled(rng, b));
        // Here both sides hold the same minutiae and differ just in the order of the entries.
        add_comparison(d, a.data(), shuffled(rng, a).data());
    }
    return d.value();
}

std::uint64_t arbitrary_bytes_digest() {
    std::mt19937 rng(34);
    Digest d;
    std::vector<std::uint8_t> a(tmpl::kStandardSize), b(tmpl::kStandardSize);
    auto fill = [&](std::vector<std::uint8_t>& r, int variant) {
        for (auto& byte : r) byte = static_cast<std::uint8_t>(rng());
        if (variant == 0) return;
        // Gives 8 to 92, the counts that pass the checks on either side, so these records get past
        // the early codes.
        r[tmpl::kOffsetCount] = static_cast<std::uint8_t>(8 + rng() % 85);
        r[tmpl::kOffsetCapacity] = 80;
        if (variant >= 2) {  // crowded: many neighbours, many candidates
            const std::uint8_t mask = variant == 2 ? 0x3F : 0x7F;
            for (int i = 32; i < 400; i += 4) {
                r[static_cast<std::size_t>(i + 1)] &= mask;
                r[static_cast<std::size_t>(i + 2)] &= mask;
            }
        }
    };
    // The two indices run through all 16 combinations of variants, 25 times each: trial 6 fills A
    // as variant 2 and B as variant 1.
    for (int trial = 0; trial < 400; ++trial) {
        fill(a, trial % 4);
        fill(b, (trial / 4) % 4);
        add_comparison(d, a.data(), b.data());
        add_comparison(d, a.data(), a.data());
    }
    return d.value();
}

// Each group has its own seed and its own hash, so a change in one leaves the other three values
// alone, and EXPECT reports all that differ.
TEST(TemplateMatcherDigest, ResultsAreUnchanged) {
    // Recorded from the matcher as first written; the results themselves must not move.
    EXPECT_EQ(genuine_digest(), 0x18439BCBC7981F44ull) << "genuine-like pairs";
    EXPECT_EQ(impostor_digest(), 0x3360091F445E8076ull) << "independent fingers";
    EXPECT_EQ(unordered_digest(), 0x854029794C6F7641ull) << "entries not in descending x";
    EXPECT_EQ(arbitrary_bytes_digest(), 0x7E5EE8E2327FAFC7ull) << "arbitrary bytes";
}

}  // namespace
}  // namespace match
