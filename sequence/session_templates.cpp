/*
 * Runs the extractor on one image and decides whether the resulting print is fit for the matcher.
 */
#include "sequence/session_templates.h"

#include <span>

#include "extract/extractor_session.h"
#include "template/finger_template.h"

namespace sequence {

bool is_comparable(const PrintTemplate& print) {
    const bool extracted = print.extract_result == 0 || print.extract_result == 107;
    return print.present && extracted &&
           tmpl::minutiae_count(print.record.data()) >= kMinimumMinutiae;
}

PrintTemplate extract_print(const std::uint8_t* pixels, int width, int height) {
    PrintTemplate print;
    // Set before anything can fail, so that a failed extraction is reported as "cannot tell" and
    // not as a missing print.
    print.present = true;
    extract::ExtractorSession session;
    print.extract_result = session.Init(width, height, 500, kRecordBytes);
    if (print.extract_result != extract::kInitOk) return print;
    std::int32_t length = 0;
    // The cast comes before the multiplication, so the pixel count is computed in size_t and not
    // in int.
    const std::span<const std::uint8_t> image(pixels,
                                              static_cast<std::size_t>(width) * height);
    print.extract_result = session.Extract(image, print.record, length, 0);
    return print;
}

}  // namespace sequence
