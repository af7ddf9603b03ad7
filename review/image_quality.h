// Grading one finger image for the review pages: the quality engine's grade and confidence, and
// a grey picture of its integrated quality map (one 8 x 8 square per block, darker for worse
// blocks). The picture is drawn whenever the engine got as far as the map, also for the two
// fixed-grade results; a failure leaves the picture, the grade and the confidence untouched.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "images/finger_image_store.h"
#include "nfiq/nfiq_grade.h"

namespace review {

// Result codes.
inline constexpr int kQualityGraded = 0;          // graded by the network
inline constexpr int kQualityEmptyImage = 1;      // no map block above 0: grade 5
inline constexpr int kQualityTooFewMinutiae = 2;  // 5 or fewer minutiae: grade 5
inline constexpr int kQualityInvalidInput = -1;   // no pixels, depth not 8, bad size or resolution
inline constexpr int kQualityPictureTooSmall = -3;  // the picture buffer cannot hold the image
inline constexpr int kQualityOutOfMemory = -4;      // the working buffers could not be allocated

inline constexpr int kImageDepth = 8;
inline constexpr int kResolutionUnknown = -1;  // stands for 500 pixels per inch
inline constexpr int kDefaultResolution = 500;

// Picture grey level of each quality-map value 0..4.
inline constexpr std::array<std::uint8_t, 5> kQualityGreyLevels = {0, 63, 131, 196, 255};

// Grey level of a map value; values outside 0..4 draw as 0.
std::uint8_t quality_grey_level(int map_value);

// Paints block (c, r) over pixels 8c..8c+7 of rows 8r..8r+7, clipped to width x height, rows
// `width` bytes apart; sets the picture's width and height. picture.pixels must hold
// width * height bytes.
void draw_quality_picture(const nfiq::BlockMap& quality, int width, int height,
                          images::QualityMapImage& picture);

struct QualityOutcome {
    int code = kQualityInvalidInput;
    int grade = 0;  // set for codes 0, 1 and 2
    float confidence = 0.0f;
    nfiq::GradeResult detail;  // everything the engine produced (maps, minutiae, features)
};

// The result code, grade and confidence the engine's result stands for.
QualityOutcome outcome_of(nfiq::GradeResult result);

// Grades and draws into a picture buffer of `picture_bytes` bytes.
QualityOutcome grade_image(const std::uint8_t* image, int width, int height, int depth,
                           int resolution, images::QualityMapImage& picture,
                           std::size_t picture_bytes);

class ImageQuality {
  public:
    // The review pages' entry: the picture buffer is a QualityMapImage's (kQualityMapBytes).
    // grade and confidence are written for results 0, 1 and 2 only.
    static int Grade(const std::uint8_t* image, int width, int height, int depth, int resolution,
                     images::QualityMapImage& picture, int& grade, float& confidence);
};

}  // namespace review
