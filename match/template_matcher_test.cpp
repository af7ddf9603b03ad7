#include "match/template_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "match/testing/synthetic_templates.h"
#include "template/finger_template.h"

namespace match {
namespace {

using tmpl::FingerTemplate;

FingerTemplate realistic(int count, unsigned seed) {
    std::mt19937 rng(seed);
    return testing::make_record(testing::random_minutiae(rng, count));
}

// A record with a given count byte over realistic entries (the count may exceed the entries).
FingerTemplate with_count(int count, unsigned seed) {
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

struct Outcome {
    std::int32_t rc;
    std::int32_t score;
    std::int32_t paired;
    bool pairs_untouched;
};

Outcome compare(const std::uint8_t* a, const std::uint8_t* b) {
    PairList pairs;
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
    FingerTemplate b93_compact = b93;
    b93_compact[tmpl::kOffsetCapacity] = tmpl::kCompactCapacity;
    struct Case {
        const char* what;
        const std::uint8_t* a;
        const std::uint8_t* b;
        std::int32_t rc;
    };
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

}  // namespace
}  // namespace match
