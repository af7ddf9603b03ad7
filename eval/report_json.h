// report.json: every figure of an EvaluationReport, written and read back field for field, so
// that `tavolaf eval --compare` can put two reports side by side without their tables.
#pragma once

#include <string>
#include <string_view>

#include "eval/evaluation_report.h"

namespace eval {

inline constexpr int kReportFormatVersion = 1;

std::string format_report_json(const EvaluationReport& report);

// On failure returns false with a message naming the missing or malformed field, and leaves
// report as it was.
bool parse_report_json(std::string_view text, EvaluationReport& report, std::string& error);

}  // namespace eval
