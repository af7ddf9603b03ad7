// How the exported matching functions reduce comparisons to their answers: security levels,
// the two ways of combining directions, and the fake-finger test. The comparison is a
// parameter (any callable with TemplateMatcher::Compare's signature), so the rules can be driven
// by scripted scores; ziz_interface.cpp binds them to the real matcher.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "match/matcher_tables.h"
#include "match/template_matcher.h"
#include "match/ziz.h"
#include "template/finger_template.h"

namespace match::ziz {

inline constexpr int kSecurityLevels = 10;
// A comparison passes a level when its score is strictly greater than the level's threshold.
inline constexpr std::int32_t kSecurityThresholds[kSecurityLevels] = {627,  766,  915,  1125, 1425,
                                                                      1721, 2050, 2383, 2724, 3197};

// Fake-finger test: pairs closer than this (in absolute image position) carry weight, and a
// weight sum above kFakeSumLimit out of about 1000 means the minutiae coincide.
inline constexpr int kFakeCloseDistance = 7;
inline constexpr int kFakeTotalWeight = 1000;
inline constexpr int kFakeSumLimit = 650;

inline bool level_valid(std::int32_t level) {
    return static_cast<std::uint32_t>(level) < static_cast<std::uint32_t>(kSecurityLevels);
}

inline bool passes(std::int32_t score, std::int32_t level) {
    return score > kSecurityThresholds[level];
}

// One comparison, with null templates answered as unusable (5 for A, 6 for B) before the
// matcher sees them.
template <typename Compare>
std::int32_t compare_checked(Compare&& compare, const std::uint8_t* a, const std::uint8_t* b,
                             std::int32_t* score, std::int32_t* paired_count, PairList* pairs) {
    *score = 0;
    *paired_count = 0;
    if (a == nullptr) return kMatchBadA;
    if (b == nullptr) return kMatchFewB;
    return compare(a, b, score, paired_count, pairs);
}

// The score of one comparison, 0 when it failed.
template <typename Compare>
std::int32_t score_of(Compare&& compare, const std::uint8_t* a, const std::uint8_t* b) {
    std::int32_t score = 0;
    std::int32_t paired = 0;
    if (compare_checked(compare, a, b, &score, &paired, nullptr) != kMatchOk) return 0;
    return score;
}

template <typename Compare>
std::int32_t verify_one_to_one(Compare&& compare, const std::uint8_t* a, const std::uint8_t* b,
                               std::int32_t level) {
    if (!level_valid(level)) return ZIZ_BAD_LEVEL;
    std::int32_t score_ab = 0;
    std::int32_t score_ba = 0;
    std::int32_t paired = 0;
    if (compare_checked(compare, a, b, &score_ab, &paired, nullptr) != kMatchOk)
        return ZIZ_NO_MATCH_AT_LEVEL;
    if (compare_checked(compare, b, a, &score_ba, &paired, nullptr) != kMatchOk)
        return ZIZ_NO_MATCH_AT_LEVEL;
    return passes(score_ab, level) && passes(score_ba, level) ? ZIZ_OK : ZIZ_NO_MATCH_AT_LEVEL;
}

// The better direction decides; enrolled 2 is compared only when enrolled 1 does not match.
// A level outside 0..9 is refused like verify_one_to_one does, instead of reading beyond the
// threshold table.
template <typename Compare>
std::int32_t verify(Compare&& compare, const std::uint8_t* enrolled_1,
                    const std::uint8_t* enrolled_2, const std::uint8_t* probe, std::int32_t level) {
    if (!level_valid(level)) return ZIZ_BAD_LEVEL;
    for (const std::uint8_t* enrolled : {enrolled_1, enrolled_2}) {
        const std::int32_t forward = score_of(compare, probe, enrolled);
        const std::int32_t backward = score_of(compare, enrolled, probe);
        const std::int32_t best = forward > backward ? forward : backward;
        if (best > 0 && passes(best, level)) return ZIZ_OK;
    }
    return ZIZ_NO_MATCH;
}

template <typename Compare>
std::int32_t compare_two(Compare&& compare, const std::uint8_t* a, const std::uint8_t* b,
                         std::int32_t* score_out, std::int32_t* paired_out) {
    std::int32_t score = 0;
    std::int32_t paired = 0;
    if (score_out != nullptr) *score_out = 0;
    if (paired_out != nullptr) *paired_out = 0;
    const std::int32_t rc = compare_checked(compare, a, b, &score, &paired, nullptr);
    if (rc == kMatchOk) {
        if (score_out != nullptr) *score_out = score;
        if (paired_out != nullptr) *paired_out = paired;
    }
    return rc;
}

// Weight that the paired minutiae of A and B carry when they lie at nearly the same absolute
// image position; distance is the shared distance table.
inline std::int32_t fake_weight_sum(const PairList& pairs, std::int32_t paired,
                                    const std::uint8_t (&distance)[kTableSide][kTableSide]) {
    if (paired <= 0) return 0;
    const std::int32_t rows = paired < kMaxMinutiae ? paired : kMaxMinutiae;
    const std::int32_t w = kFakeTotalWeight / paired;
    std::int32_t sum = 0;
    for (std::int32_t k = 0; k < rows; ++k) {
        const int dx = std::abs(pairs.xa[k] - pairs.xb[k]);
        const int dy = std::abs(pairs.ya[k] - pairs.yb[k]);
        if (dx >= kTableSide || dy >= kTableSide) continue;
        const int d = distance[dx][dy];
        if (d < kFakeCloseDistance) sum += w * (kFakeCloseDistance - d) / kFakeCloseDistance;
    }
    return sum;
}

// Fake-finger test of B against A. A failed comparison counts as no pairs (its pair list is
// not written), which is no fake.
template <typename Compare>
std::int32_t fake_test(Compare&& compare, const std::uint8_t* a, const std::uint8_t* b,
                       const std::uint8_t (&distance)[kTableSide][kTableSide]) {
    PairList pairs{};
    std::int32_t score = 0;
    std::int32_t paired = 0;
    if (compare_checked(compare, a, b, &score, &paired, &pairs) != kMatchOk) paired = 0;
    return fake_weight_sum(pairs, paired, distance) > kFakeSumLimit ? ZIZ_FAKE_SUSPECTED : ZIZ_OK;
}

// The flags byte and the byte after it (core element 9), read as one big-endian number.
inline std::int32_t min_version(const std::uint8_t* record) {
    if (record == nullptr) return 0;
    return record[tmpl::kOffsetFlags] * 256 + record[tmpl::kOffsetFlags + 1];
}

}  // namespace match::ziz
