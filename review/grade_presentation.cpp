/*
 * Maps a result code and grade to the label's text and colours, and blanks the picture when that
 * mapping ends in the failure row.
 */
#include "review/grade_presentation.h"

#include <cstring>

#include "review/image_quality.h"

namespace review {

GradePresentation grade_presentation(int result_code, int grade) {
    const bool graded = result_code == kQualityGraded || result_code == kQualityEmptyImage ||
                        result_code == kQualityTooFewMinutiae;
    if (!graded || grade < 1 || grade > static_cast<int>(kGradeTexts.size()))
        return {kFailText, kFailColour, kLabelTextColour};
    // Grades count from 1, the tables from 0: grade 2 takes row 1, "Very Good".
    const auto row = static_cast<std::size_t>(grade - 1);
    return {kGradeTexts[row], kGradeColours[row], kLabelTextColour};
}

GradePresentation present_quality_result(int result_code, int grade,
                                         images::QualityMapImage& picture) {
    const GradePresentation shown = grade_presentation(result_code, grade);
    // Failure is recognised by the text, so no entry of kGradeTexts may equal kFailText. The
    // memset ignores the picture's width and height: the buffer must hold kImageBytes.
    if (shown.text == kFailText && picture.pixels != nullptr)
        std::memset(picture.pixels, images::kWhite, images::kImageBytes);
    return shown;
}

}  // namespace review
