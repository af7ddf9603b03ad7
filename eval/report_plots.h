// The report's pictures, drawn with Qt's painting classes on an offscreen platform (no display
// needed): det.png (the DET curve of both score rules on normal-deviate axes, the usual axes
// of detection error trade-off plots), scores.png (genuine and impostor score histograms, as
// shares of their pairs, with the security levels' thresholds) and nfiq.png (images per NFIQ
// grade). Kept out of tvf_eval so that the figures do not need the toolkit.
#pragma once

#include <filesystem>
#include <string>

#include "eval/evaluation_report.h"

namespace eval {

inline constexpr const char* kDetPlotFile = "det.png";
inline constexpr const char* kScoresPlotFile = "scores.png";
inline constexpr const char* kNfiqPlotFile = "nfiq.png";

// Writes the three pictures into folder. Empty string, or what could not be written. Starts a
// QGuiApplication on the offscreen platform when the process has none.
std::string draw_report_plots(const EvaluationReport& report, const std::filesystem::path& folder);

// The normal deviate of a probability (the inverse of the standard normal distribution),
// clamped to [1e-6, 1 - 1e-6]; the DET axes are linear in it.
double normal_deviate(double p);

}  // namespace eval
