// The figures of an evaluation, computed from its tables (score_tables.h): counts, failures to
// extract, the NFIQ histogram, and per score rule the equal error rate, the rates at the
// station's security levels, FNMR at fixed FMRs, the DET points, score histograms and the
// genuine scores per NFIQ grade. The text summary and the side-by-side comparison are made of
// the same labelled rows, so that two reports line up row by row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "eval/error_rates.h"
#include "eval/score_tables.h"

namespace eval {

inline constexpr int kSecurityLevels = 10;
// Copied from the matching interface's rule table (match/ziz_rules.h), which the tool checks
// against this one; the core stays free of the matcher.
inline constexpr std::array<std::int32_t, kSecurityLevels> kLevelThresholds = {
    627, 766, 915, 1125, 1425, 1721, 2050, 2383, 2724, 3197};
// The level the station verifies at unless told otherwise; the per-grade FNMR is taken there.
inline constexpr int kReportLevel = 5;
inline constexpr int kGrades = 5;

// FNMR is reported where FMR is at most 1 in each of these (0: where FMR is 0).
inline constexpr std::array<std::int64_t, 3> kFmrOneIn = {100, 1000, 0};

struct Histogram {
    std::int32_t bin_width = 1;
    // Bin k counts scores in [k * bin_width, (k + 1) * bin_width).
    std::vector<std::size_t> genuine;
    std::vector<std::size_t> impostor;
};

// The smallest of 1, 2, 5, 10, 20, 25, 50, 100, 200, 250, ... that keeps [0, max_score] in kMaxBins bins.
inline constexpr int kMaxBins = 40;
std::int32_t histogram_bin_width(std::int32_t max_score);
Histogram score_histogram(const ErrorRates& rates);

struct GradeScores {
    int grade = 0;  // 1..5; 0 for pairs with an ungraded image
    std::size_t pairs = 0;
    std::int32_t min = 0, median = 0, max = 0;
    double mean = 0.0;
    std::size_t rejected_at_level = 0;  // scores <= the threshold of kReportLevel
};

struct RuleFigures {
    std::size_t genuine = 0;
    std::size_t impostor = 0;
    std::optional<EqualErrorRate> eer;
    std::array<RatePoint, kSecurityLevels> levels{};
    std::array<std::optional<RatePoint>, kFmrOneIn.size()> at_fmr{};
    std::vector<RatePoint> det;
    Histogram histogram;
    std::vector<GradeScores> genuine_by_grade;  // grades 1..5 then 0, those with pairs only
};

struct EvaluationReport {
    std::string input;
    bool all_impostors = false;
    bool native = false;
    std::size_t images = 0;
    std::size_t fingers = 0;
    std::size_t genuine_pairs = 0;
    std::size_t impostor_pairs = 0;
    // Extraction: images per result code (kImageUnreadable for files that were not read).
    std::map<int, std::size_t> extract_codes;
    std::size_t not_extracted = 0;      // unreadable or a code other than 0 and 107
    std::size_t few_minutiae = 0;       // extracted, but fewer than the matcher takes
    std::array<std::size_t, kGrades> nfiq_grades{};  // images of grade 1..5
    std::size_t nfiq_too_few_minutiae = 0;  // of those, grade 5 for 5 or fewer minutiae
    std::size_t nfiq_failed = 0;            // not graded
    RuleFigures both_ways;
    RuleFigures one_way;
    double seconds = 0.0;  // wall time of the run, 0 when unknown
};

EvaluationReport build_report(const EvaluationData& data, std::string input, bool all_impostors,
                              bool native);

struct SummaryRow {
    std::string label;
    std::string value;  // empty for a heading
};
std::vector<SummaryRow> summary_rows(const EvaluationReport& report);

// One report: label and value columns. Two: label, A and B columns, with the rows of both
// (a row one of them lacks shows "-").
std::string format_summary(const EvaluationReport& report);
std::string format_comparison(const EvaluationReport& a, const std::string& name_a,
                              const EvaluationReport& b, const std::string& name_b);

}  // namespace eval
