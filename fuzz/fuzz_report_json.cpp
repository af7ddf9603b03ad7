// Arbitrary text as report.json, which `tavolaf eval --compare` reads from the user's files. A
// refused text names its fault and leaves the report as it was; an accepted one is written again
// and must read back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "eval/report_json.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    eval::EvaluationReport report;
    const std::string untouched = eval::format_report_json(report);
    std::string error;
    if (!eval::parse_report_json(text, report, error)) {
        require(!error.empty());
        require(eval::format_report_json(report) == untouched);
        return 0;
    }
    const std::string written = eval::format_report_json(report);
    eval::EvaluationReport again;
    require(eval::parse_report_json(written, again, error));
    require(eval::format_report_json(again) == written);
    return 0;
}
