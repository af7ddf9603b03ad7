/*
 * Tests grading from the public entry down to its helpers: on synthetic white images, on stored
 * prints with known results, and on input that must be refused. Buffers and output variables are
 * filled beforehand with values that grading would not produce, so the tests can tell what was
 * written from what was left alone. Tests that need stored images skip when these are not found.
 */
#include "review/image_quality.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace review {
namespace {

constexpr int kSide = 600;
// Not one of the picture's grey levels, so a byte that still holds it was not painted.
constexpr std::uint8_t kUntouched = 0xAB;

// A QualityMapImage over its own buffer, pre-filled so that writes show.
struct Picture {
    // Declared before image, because members are initialised in order and image takes its pointer
    // from this buffer. A copy of a Picture would still point into the first one's bytes.
    std::vector<std::uint8_t> bytes =
        std::vector<std::uint8_t>(images::kQualityMapBytes, kUntouched);
    // The size -7 cannot come from a drawn picture; the failure test looks for it to show that the
    // size was not set.
    images::QualityMapImage image{-7, -7, bytes.data()};
};

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable file gives an empty vector, which the callers notice by its size. Stream
    // iterators do not convert to bytes, so the braces select the constructor that takes a range.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ImageQuality, WhiteImageHasTooFewMinutiaeAndStillDrawsItsPicture) {
    // A uniform image offers no ridges, so the engine finds too few minutiae, yet it gets as far
    // as the map.
    const std::vector<std::uint8_t> white(kSide * kSide, 255);
    Picture picture;
    int grade = 0;
    float confidence = 0.0f;
    EXPECT_EQ(
        ImageQuality::Grade(white.data(), kSide, kSide, 8, 500, picture.image, grade, confidence),
        kQualityTooFewMinutiae);
    EXPECT_EQ(grade, 5);
    EXPECT_EQ(confidence, 1.0f);
    EXPECT_EQ(picture.image.width, kSide);
    EXPECT_EQ(picture.image.height, kSide);
    // Every block is background (grey 0); the buffer beyond 600 x 600 is not written.
    for (std::size_t i = 0; i < images::kImageBytes; ++i) ASSERT_EQ(picture.bytes[i], 0) << i;
    for (std::size_t i = images::kImageBytes; i < images::kQualityMapBytes; ++i)
        ASSERT_EQ(picture.bytes[i], kUntouched) << i;
}

TEST(ImageQuality, RealPrintIsGradedAndItsPicturePaintsTheQualityMap) {
    const std::filesystem::path shared(TVF_SHARED_DATA_DIR);
    const std::vector<std::uint8_t> print = read_bytes(shared / "data/FVC2002_DB1_B/101_1.600.raw");
    // Covers both a missing file and one of the wrong length; grading a shorter buffer as 600 x
    // 600 would read past its end.
    if (print.size() != kSide * kSide) GTEST_SKIP() << "101_1.600.raw not found below " << shared;
    Picture picture;
    int grade = 0;
    float confidence = 0.0f;
    // Passes the unknown resolution, while the second call below passes 500: both must lead to the
    // same picture.
    ASSERT_EQ(ImageQuality::Grade(print.data(), kSide, kSide, 8, kResolutionUnknown, picture.image,
                                  grade, confidence),
              kQualityGraded);
    // The reference tool's grade and confidence for this print.
    EXPECT_EQ(grade, 2);
    // Compared exactly, not within a tolerance: nine significant digits are enough to identify one
    // float.
    EXPECT_EQ(confidence, 0.520559907f);
    // Grade() does not hand out the map, so the print is graded again through grade_image to get
    // it. This also redraws the same buffer.
    const QualityOutcome detail =
        grade_image(print.data(), kSide, kSide, 8, 500, picture.image, images::kQualityMapBytes);
    const nfiq::BlockMap& qm = detail.detail.maps.quality;
    // 600 pixels in blocks of 8 make 75 columns; the division by 8 below relies on that block
    // size.
    ASSERT_EQ(qm.width, 75);
    int seen[5] = {};
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int value = qm.at(x / 8, y / 8);
            ++seen[value];
            ASSERT_EQ(picture.bytes[static_cast<std::size_t>(y) * kSide + x],
                      kQualityGreyLevels[value])
                << x << "," << y;
        }
    }
    // Makes sure the print exercises all five grey levels; otherwise a wrong level for an absent
    // map value would go unnoticed.
    for (int value = 0; value < 5; ++value) EXPECT_GT(seen[value], 0) << "map value " << value;
}

// The boundary of the fixed grade: exactly 5 minutiae grade 5 without the network (the picture
// is drawn all the same), exactly 6 go through it.
TEST(ImageQuality, FiveAndSixMinutiaeEitherSideOfTheFixedGrade) {
    const std::filesystem::path edge =
        std::filesystem::path(TVF_SHARED_DATA_DIR) / "nfiq/reference/EDGE";
    struct Row {
        const char* name;
        int code, grade;
        float confidence;
    };
    // The two images differ by one minutia across the limit. The second one's grade of 2 could not
    // come from the fixed-grade path, which gives 5.
    const std::vector<Row> rows = {
        {"15_hstripes_p9_5min", kQualityTooFewMinutiae, 5, 1.0f},
        {"20_hstripes_p9_6min", kQualityGraded, 2, 0.58645618f},
    };
    for (const Row& row : rows) {
        const std::vector<std::uint8_t> image =
            read_bytes(edge / (std::string(row.name) + ".600.raw"));
        if (image.size() != kSide * kSide) GTEST_SKIP() << "edge-case images not found in " << edge;
        Picture picture;
        int grade = 0;
        float confidence = 0.0f;
        EXPECT_EQ(ImageQuality::Grade(image.data(), kSide, kSide, 8, 500, picture.image, grade,
                                      confidence),
                  row.code)
            << row.name;
        EXPECT_EQ(grade, row.grade) << row.name;
        EXPECT_EQ(confidence, row.confidence) << row.name;
        // The picture paints the reference tool's quality map.
        std::ifstream qm(edge / row.name / (std::string(row.name) + ".qm"));
        // Mismatches are counted and checked once per image, since a shifted map could otherwise
        // report up to 360000 separate failures.
        int wrong = 0;
        for (int r = 0; r < 75; ++r) {
            for (int c = 0; c < 75; ++c) {
                // If the file is missing or ends early, the read leaves -1 in place and the
                // assertion below stops the test, before the value is used as an index.
                int value = -1;
                qm >> value;
                ASSERT_TRUE(value >= 0 && value <= 4) << row.name;
                // Map value (r, c) covers 8 x 8 pixels: r = 2, c = 3 stands for rows 16 to 23 and
                // columns 24 to 31.
                for (int y = 8 * r; y < 8 * r + 8; ++y)
                    for (int x = 8 * c; x < 8 * c + 8; ++x)
                        if (picture.bytes[static_cast<std::size_t>(y) * kSide + x] !=
                            kQualityGreyLevels[value])
                            ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << row.name;
    }
}

TEST(ImageQuality, FailuresTouchNeitherPictureNorGrade) {
    // Sized for the largest row of the table, 700 x 600, so the refusals do not depend on a short
    // input buffer.
    const std::vector<std::uint8_t> white(700 * 600, 255);
    const std::vector<std::uint8_t> tiny(20 * 20, 255);
    struct Row {
        const char* what;
        const std::uint8_t* image;
        int width, height, depth, resolution;
    };
    // Each row spoils one condition and keeps the others valid, so a refusal can be put down to
    // that condition. The 20 x 20 image passes the checks in grade_image and is turned down by the
    // engine, whose negative code is passed on.
    const std::vector<Row> rows = {
        {"no pixels", nullptr, kSide, kSide, 8, 500},
        {"depth 16", white.data(), kSide, kSide, 16, 500},
        {"depth 1", white.data(), kSide, kSide, 1, 500},
        {"resolution 0", white.data(), kSide, kSide, 8, 0},
        {"resolution -2", white.data(), kSide, kSide, 8, -2},
        {"zero width", white.data(), 0, kSide, 8, 500},
        {"negative height", white.data(), kSide, -600, 8, 500},
        {"smaller than an analysis window", tiny.data(), 20, 20, 8, 500},
        {"larger than the picture buffer", white.data(), 700, 600, 8, 500},
    };
    for (const Row& row : rows) {
        Picture picture;
        // Neither 77 nor -3.5 is a value that grading gives, so finding them afterwards proves
        // that the variables were not assigned. They are set anew for each row.
        int grade = 77;
        float confidence = -3.5f;
        const int code = ImageQuality::Grade(row.image, row.width, row.height, row.depth,
                                             row.resolution, picture.image, grade, confidence);
        // Only the sign is checked, because the rows fail with different negative codes.
        EXPECT_LT(code, 0) << row.what;
        EXPECT_EQ(grade, 77) << row.what;
        EXPECT_EQ(confidence, -3.5f) << row.what;
        EXPECT_EQ(picture.image.width, -7) << row.what;
        // The whole buffer is compared, so even a single block drawn before the refusal would
        // show.
        EXPECT_EQ(picture.bytes, std::vector<std::uint8_t>(images::kQualityMapBytes, kUntouched))
            << row.what;
    }
    // No picture buffer at all.
    images::QualityMapImage none{};
    int grade = 77;
    float confidence = 0.0f;
    EXPECT_LT(ImageQuality::Grade(white.data(), kSide, kSide, 8, 500, none, grade, confidence), 0);
    EXPECT_EQ(grade, 77);
}

TEST(ImageQuality, OtherSizesDrawClippedPictures) {
    // 605 x 603: the last block column and row are cut at the image edge, rows 605 bytes apart.
    constexpr int kW = 605, kH = 603;
    const std::vector<std::uint8_t> white(kW * kH, 255);
    // The 16 bytes past the image act as a guard: a block that is not clipped in the last row
    // would overwrite them.
    std::vector<std::uint8_t> buffer(kW * kH + 16, kUntouched);
    images::QualityMapImage picture{0, 0, buffer.data()};
    // The stated capacity is exactly 605 x 603 = 364815 bytes, which also tests that a picture
    // just filling its buffer is accepted.
    const QualityOutcome out = grade_image(white.data(), kW, kH, 8, 500, picture, kW * kH);
    EXPECT_EQ(out.code, kQualityTooFewMinutiae);
    EXPECT_EQ(picture.width, kW);
    EXPECT_EQ(picture.height, kH);
    // The white image's blocks all draw as 0, so a byte still at kUntouched inside the image would
    // reveal a gap left at the cut edges.
    for (std::size_t i = 0; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], i < kW * kH ? 0 : kUntouched) << i;
}

TEST(ImageQuality, EngineResultsBecomeCodesGradesAndConfidences) {
    struct Row {
        int status, grade;
        float confidence;
        int code, expected_grade;
        float expected_confidence;
    };
    // The last row gives the failed result a grade of 5 and a confidence of 1, yet expects 0 for
    // both: outcome_of must not take over the engine's numbers on a failure.
    const std::vector<Row> rows = {
        {nfiq::kGradeOk, 3, 0.75f, kQualityGraded, 3, 0.75f},
        {nfiq::kGradeEmptyImage, 5, 1.0f, kQualityEmptyImage, 5, 1.0f},
        {nfiq::kGradeTooFewMinutiae, 5, 1.0f, kQualityTooFewMinutiae, 5, 1.0f},
        {nfiq::kGradeInvalidInput, 5, 1.0f, nfiq::kGradeInvalidInput, 0, 0.0f},
    };
    for (const Row& row : rows) {
        // A fresh result for each row, so that nothing set for an earlier status carries over.
        nfiq::GradeResult result;
        result.status = row.status;
        result.grade = row.grade;
        result.confidence = row.confidence;
        const QualityOutcome out = outcome_of(result);
        EXPECT_EQ(out.code, row.code) << row.status;
        EXPECT_EQ(out.grade, row.expected_grade) << row.status;
        EXPECT_EQ(out.confidence, row.expected_confidence) << row.status;
    }
}

TEST(QualityGreyLevels, OneLevelPerMapValue) {
    const int expected[] = {0, 63, 131, 196, 255};
    for (int v = 0; v < 5; ++v) EXPECT_EQ(quality_grey_level(v), expected[v]);
    // -1 and 5 are the nearest values outside the table; both must fall back to 0 instead of
    // reading beyond it.
    EXPECT_EQ(quality_grey_level(-1), 0);
    EXPECT_EQ(quality_grey_level(5), 0);
}

}  // namespace
}  // namespace review
