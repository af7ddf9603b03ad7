// report.html: the summary and, where they were drawn, the three plots on one page.
#pragma once

#include <string>

#include "eval/evaluation_report.h"

namespace eval {

std::string format_report_html(const EvaluationReport& report, bool with_plots);

}  // namespace eval
