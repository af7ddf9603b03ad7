/*
 * Checks the label shown for each kind of result and what happens to the picture beside it. The
 * first test runs a table of codes and grades through the plain mapping; the second passes one
 * buffer through a success and then a failure, so the order of its calls matters.
 */
#include "review/grade_presentation.h"

#include <gtest/gtest.h>

#include <vector>

#include "review/image_quality.h"

namespace review {
namespace {

TEST(GradePresentation, TextsAndColoursByResult) {
    struct Row {
        int code, grade;
        std::string_view text;
        Rgb background;
    };
    // The kQualityInvalidInput row shows that a failed code outweighs a valid grade; grades 0 and
    // 6 lie just outside the accepted range.
    const std::vector<Row> rows = {
        {kQualityGraded, 1, "Excellent", {255, 51, 0}},
        {kQualityGraded, 2, "Very Good", {255, 102, 0}},
        {kQualityGraded, 3, "Good", {255, 134, 128}},
        {kQualityGraded, 4, "Fair", {255, 160, 204}},
        {kQualityGraded, 5, "Poor", {120, 120, 120}},
        {kQualityEmptyImage, 5, "Poor", {120, 120, 120}},
        {kQualityTooFewMinutiae, 5, "Poor", {120, 120, 120}},
        {kQualityInvalidInput, 5, "FAIL !", {80, 80, 80}},
        {-9, 1, "FAIL !", {80, 80, 80}},
        {3, 1, "FAIL !", {80, 80, 80}},  // no such result
        {kQualityGraded, 0, "FAIL !", {80, 80, 80}},
        {kQualityGraded, 6, "FAIL !", {80, 80, 80}},
    };
    for (const Row& row : rows) {
        const GradePresentation shown = grade_presentation(row.code, row.grade);
        EXPECT_EQ(shown.text, row.text) << row.code << "/" << row.grade;
        EXPECT_EQ(shown.background, row.background) << row.code << "/" << row.grade;
        // The parentheses keep the commas inside the braces from splitting the macro's argument.
        EXPECT_EQ(shown.foreground, (Rgb{255, 255, 255})) << row.code << "/" << row.grade;
    }
}

TEST(GradePresentation, FailureWhitensThePictureAndSuccessLeavesIt) {
    // The fill value 7 differs from white, so both a write and a missing write show.
    std::vector<std::uint8_t> bytes(images::kQualityMapBytes, 7);
    images::QualityMapImage picture{600, 600, bytes.data()};
    present_quality_result(kQualityGraded, 2, picture);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(images::kQualityMapBytes, 7));
    EXPECT_EQ(present_quality_result(-1, 0, picture).text, "FAIL !");
    // Only the first kImageBytes turn white; the rest of the larger buffer must keep its 7.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], i < images::kImageBytes ? 255 : 7) << i;
}

}  // namespace
}  // namespace review
