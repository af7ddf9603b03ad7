// The extractor on real prints, with the matcher as the judge: counts of minutiae, a core for a
// loop, templates the matcher accepts, impressions of one finger matching at level 5 and
// different fingers not.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "extract/template_extractor.h"
#include "match/template_matcher.h"
#include "match/ziz.h"
#include "template/finger_template.h"

namespace extract {
namespace {

constexpr int kSide = 600;
constexpr int kLevel = 5;
// The tests ask for scores strictly above this value.
constexpr int kLevel5Threshold = 1721;

std::string print_path(const std::string& name) {
    return std::string(TVF_SHARED_DATA_DIR) + "/data/FVC2002_DB1_B/" + name + ".600.raw";
}

// The defaults are what remains for a print that could not be read in full: result -1 and a zero
// record. The record is twice the 400-byte template, so bytes written past the template's end can
// be seen.
struct Extracted {
    int result = -1;
    std::int32_t length = 0;
    std::array<std::uint8_t, 800> record{};
    CorePoint core{};
};

// Starts the shared extractor before each test and shuts it down after it. The extracted prints
// outlive that cycle in the cache of extract(), so a later test reuses the templates made under an
// earlier Init.
class RealPrints : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream probe(print_path("101_1"), std::ios::binary);
        // Skipping here returns before Init, and the test body does not run.
        if (!probe) GTEST_SKIP() << "real prints not found under " << TVF_SHARED_DATA_DIR
                                 << "/data/FVC2002_DB1_B";
        ASSERT_EQ(TemplateExtractor::Init(kSide, kSide, 500, 400), 0);
    }
    void TearDown() override { TemplateExtractor::Shutdown(); }

    // Extracted once per print for the whole test program.
    static const Extracted& extract(const std::string& name) {
        // Tests hold references to two entries at once; inserting into a std::map never moves
        // existing entries, so the first reference stays valid while the second print is
        // extracted.
        static std::map<std::string, Extracted> cache;
        auto it = cache.find(name);
        if (it != cache.end()) return it->second;
        std::vector<std::uint8_t> image(kSide * kSide);
        std::ifstream in(print_path(name), std::ios::binary);
        in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
        Extracted e;
        // A missing or short file leaves the stream failed, and the defaults are cached.
        if (in) {
            e.result = TemplateExtractor::Extract(image.data(), e.record.data(), &e.length, 0);
            // Read straight after Extract, because the session keeps only the core of its latest
            // run.
            e.core = TemplateExtractor::Session().core();
        }
        return cache.emplace(name, e).first->second;
    }

    // Gives the similarity score, or the negated result code when the comparison did not succeed.
    static int score(const Extracted& a, const Extracted& b) {
        std::int32_t s = 0, paired = 0;
        const int r = match::TemplateMatcher::Compare(a.record.data(), b.record.data(), &s,
                                                      &paired, nullptr);
        return r == match::kMatchOk ? s : -r;
    }
};

// One impression from each of ten fingers, so any two entries are different fingers.
const char* const kFirstImpressions[] = {"101_1", "102_1", "103_1", "104_1", "105_1",
                                         "106_1", "107_1", "108_1", "109_1", "110_1"};

TEST_F(RealPrints, TemplatesHoldTwentyToEightyMinutiaeAndTheMatcherAcceptsThem) {
    for (const char* name : kFirstImpressions) {
        const Extracted& e = extract(name);
        // ASSERT stops the test at a failed extraction, since the checks below would only read a
        // record that was never filled.
        ASSERT_EQ(e.result, kExtractOk) << name;
        const int n = e.record[tmpl::kOffsetCount];
        EXPECT_GE(n, 20) << name;
        EXPECT_LE(n, 80) << name;
        // The used length must follow from the minutia count stored in the record itself.
        EXPECT_EQ(e.length, tmpl::used_length(n)) << name;
        // Both flags must be set, so the masked value is compared with the whole mask; a plain
        // truth test would pass with just one of them.
        EXPECT_EQ(e.record[tmpl::kOffsetFlags] & (tmpl::kFlagMinutiae | tmpl::kFlagFeatureVector),
                  tmpl::kFlagMinutiae | tmpl::kFlagFeatureVector) << name;
        // Init asked for 400-byte templates, so the second half of the 800-byte buffer must still
        // be zero.
        for (std::size_t i = 400; i < e.record.size(); ++i) ASSERT_EQ(e.record[i], 0) << name;
        // The matcher takes it as both template A and template B.
        EXPECT_GT(score(e, e), kLevel5Threshold) << name;
    }
}

TEST_F(RealPrints, LoopHasACoreInsideTheImage) {
    const Extracted& e = extract("101_1");
    // Without a core the position and direction below would mean nothing, so the test ends here.
    ASSERT_TRUE(e.core.found());
    // Stored in the caller's image coordinates once the template is assembled; this loop's core
    // lies left of and below the middle of the print.
    EXPECT_GT(e.core.x, 200);
    EXPECT_LT(e.core.x, 340);
    EXPECT_GT(e.core.y, 280);
    EXPECT_LT(e.core.y, 400);
    // A raw direction of 0 to 239 less the quarter turn of 60 gives -60 to 179.
    EXPECT_GE(e.core.direction, -60);
    EXPECT_LE(e.core.direction, 179);
    EXPECT_TRUE(e.record[tmpl::kOffsetFlags] & tmpl::kFlagCoreBlock);
}

TEST_F(RealPrints, ImpressionsOfOneFingerMatchAtLevelFiveBothWays) {
    // Two different impressions of the same finger in each pair.
    const std::pair<const char*, const char*> pairs[] = {
        {"101_1", "101_2"}, {"102_1", "102_2"}, {"103_1", "103_2"}, {"105_1", "105_2"}};
    for (const auto& [a, b] : pairs) {
        const Extracted& ea = extract(a);
        const Extracted& eb = extract(b);
        // Scored in both orders because the two templates play different parts in a comparison, so
        // one order passing does not prove the other.
        EXPECT_GT(score(ea, eb), kLevel5Threshold) << a << " with " << b;
        EXPECT_GT(score(eb, ea), kLevel5Threshold) << b << " with " << a;
        EXPECT_EQ(ZIZ_VerifyOne2One(ea.record.data(), eb.record.data(), kLevel), ZIZ_OK)
            << a << " / " << b;
    }
}

TEST_F(RealPrints, DifferentFingersDoNotMatch) {
    for (int i = 0; i < 10; ++i) {
        // Starting at i + 1 leaves out self-comparisons and reversed pairs: 10 * 9 / 2 = 45
        // comparisons.
        for (int j = i + 1; j < 10; ++j) {
            const Extracted& a = extract(kFirstImpressions[i]);
            const Extracted& b = extract(kFirstImpressions[j]);
            EXPECT_NE(ZIZ_VerifyOne2One(a.record.data(), b.record.data(), kLevel), ZIZ_OK)
                << kFirstImpressions[i] << " / " << kFirstImpressions[j];
        }
    }
}

}  // namespace
}  // namespace extract
