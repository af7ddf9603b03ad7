// How a grading result appears on the review pages: the grade label's text and colours, and the
// white picture that replaces the quality map when grading failed. The grades run from
// orange-red (1, best) through pink to grey (5); the label text is always white.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "images/finger_image_store.h"

namespace review {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct GradePresentation {
    std::string_view text;
    Rgb background;
    Rgb foreground;
};

// The five label texts, indexed by grade - 1.
inline constexpr std::array<std::string_view, 5> kGradeTexts = {"Excellent", "Very Good", "Good",
                                                                "Fair", "Poor"};
inline constexpr std::array<Rgb, 5> kGradeColours = {
    Rgb{255, 51, 0}, Rgb{255, 102, 0}, Rgb{255, 134, 128}, Rgb{255, 160, 204}, Rgb{120, 120, 120}};
inline constexpr std::string_view kFailText = "FAIL !";
inline constexpr Rgb kFailColour{80, 80, 80};
inline constexpr Rgb kLabelTextColour{255, 255, 255};

// Results 0, 1 and 2 show their grade; anything else (or a grade outside 1..5) shows the
// failure row.
GradePresentation grade_presentation(int result_code, int grade);

// As grade_presentation; on a failure also whitens the first 600 x 600 pixels of the picture.
GradePresentation present_quality_result(int result_code, int grade,
                                         images::QualityMapImage& picture);

}  // namespace review
