// The evaluation's raw results as tab-separated text, one header line then one row per item:
// images.tsv (every image with its extraction and NFIQ results) and scores.tsv (every compared
// pair with both directions' result codes and scores). Every figure of the report is computed
// from these two tables, and the readers give them back exactly as written.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "eval/image_set.h"
#include "eval/pair_scores.h"

namespace eval {

inline constexpr const char* kImagesHeader =
    "image\tfinger\timpression\textract_code\tminutiae\tnfiq_code\tnfiq_grade\terror";
inline constexpr const char* kScoresHeader =
    "kind\timage_a\timage_b\tresult_ab\tscore_ab\tresult_ba\tscore_ba\tscore_both_ways\t"
    "nfiq_a\tnfiq_b";

struct EvaluationData {
    std::vector<ImageEntry> images;
    std::vector<ImageOutcome> outcomes;  // one per image
    std::vector<PairScore> pairs;
};

std::string format_images_table(const EvaluationData& data);
std::string format_scores_table(const EvaluationData& data);

// Reads both tables back; on failure returns false with a message naming the file and line,
// and leaves data empty.
bool read_tables(const std::filesystem::path& images_tsv, const std::filesystem::path& scores_tsv,
                 EvaluationData& data, std::string& error);

// Writes text under a temporary name and renames it into place. Empty string or the reason.
std::string write_text_file(const std::filesystem::path& path, const std::string& text);

}  // namespace eval
