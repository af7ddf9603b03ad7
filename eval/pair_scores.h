// What an evaluation measured: per image, whether it was read, extracted and graded; per pair,
// both directions of the comparison. The two ways of reducing a pair to one score are the
// matching interface's: both directions as ZIZ_VerifyOne2One decides (the smaller score), and
// one direction, A with B, as ZIZ_CompareTwo reports it. A failed comparison scores 0, which
// no security level accepts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "eval/error_rates.h"
#include "eval/pair_enumeration.h"

namespace eval {

// Extraction codes of images that never reached the extractor.
inline constexpr int kImageUnreadable = -100;
// Comparison result of a pair whose template is missing (its image was not extracted).
inline constexpr int kNotCompared = -1;
// NFIQ result code of an image that was not graded (unreadable).
inline constexpr int kNotGraded = -100;
// The matcher refuses templates with fewer minutiae.
inline constexpr int kMatcherMinMinutiae = 8;

struct ImageOutcome {
    std::string read_error;  // empty when the file was read
    int extract_code = kImageUnreadable;
    int minutiae = 0;
    int nfiq_code = kNotGraded;
    int nfiq_grade = 0;  // 1 (best) .. 5 when nfiq_code is 0, 1 or 2, else 0

    bool extracted() const { return extract_code == 0 || extract_code == 107; }
    bool graded() const { return nfiq_grade >= 1 && nfiq_grade <= 5; }
};

struct PairScore {
    std::size_t a = 0;
    std::size_t b = 0;
    PairKind kind = PairKind::Genuine;
    std::int32_t result_ab = kNotCompared;
    std::int32_t score_ab = 0;
    std::int32_t result_ba = kNotCompared;
    std::int32_t score_ba = 0;
};

enum class ScoreRule { BothWays, OneWay };

// The pair's score under the rule; 0 when a comparison it needs failed.
std::int32_t pair_score(const PairScore& pair, ScoreRule rule);

ScoreLists score_lists(const std::vector<PairScore>& pairs, ScoreRule rule);

// The worse (higher) NFIQ grade of the pair's images, 0 when either was not graded.
int pair_grade(const PairScore& pair, const std::vector<ImageOutcome>& images);

}  // namespace eval
