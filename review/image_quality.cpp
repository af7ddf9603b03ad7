/*
 * Checks the caller's image and buffer, runs the quality engine, and turns its status into a
 * review code with a grade, a confidence and a grey picture. Control runs from Grade through
 * grade_image, which rejects bad input before the engine starts, to outcome_of and, for codes of 0
 * or more, draw_quality_picture. The sign of the code decides whether the caller's picture, grade
 * and confidence are written.
 */
#include "review/image_quality.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace review {

std::uint8_t quality_grey_level(int map_value) {
    // The range check comes before the cast, since a negative value would turn into a huge index.
    if (map_value < 0 || map_value >= static_cast<int>(kQualityGreyLevels.size())) return 0;
    return kQualityGreyLevels[static_cast<std::size_t>(map_value)];
}

void draw_quality_picture(const nfiq::BlockMap& quality, int width, int height,
                          images::QualityMapImage& picture) {
    constexpr int kBlock = 8;
    picture.width = width;
    picture.height = height;
    for (int r = 0; r < quality.height; ++r) {
        for (int c = 0; c < quality.width; ++c) {
            const std::uint8_t grey = quality_grey_level(quality.at(c, r));
            const int x0 = c * kBlock;
            const int x1 = std::min(x0 + kBlock, width);
            // A block column starting at or beyond the width has nothing to draw, and its negative
            // length would become a huge memset size. With width 605, column 75 runs from 600 to
            // 605 and paints 5 pixels.
            if (x0 >= x1) continue;
            for (int y = r * kBlock; y < std::min(r * kBlock + kBlock, height); ++y)
                std::memset(picture.pixels + static_cast<std::size_t>(y) * width + x0, grey,
                            static_cast<std::size_t>(x1 - x0));
        }
    }
}

QualityOutcome outcome_of(nfiq::GradeResult result) {
    QualityOutcome out;
    switch (result.status) {
        case nfiq::kGradeOk:
            out.code = kQualityGraded;
            out.grade = result.grade;
            out.confidence = result.confidence;
            break;
        case nfiq::kGradeEmptyImage:
            // The fixed grade and confidence are set here and do not depend on what the engine
            // left in its result.
            out.code = kQualityEmptyImage;
            out.grade = 5;
            out.confidence = 1.0f;
            break;
        case nfiq::kGradeTooFewMinutiae:
            out.code = kQualityTooFewMinutiae;
            out.grade = 5;
            out.confidence = 1.0f;
            break;
        default:
            // The engine's own (negative) failure codes pass through.
            out.code = result.status < 0 ? result.status : kQualityInvalidInput;
            break;
    }
    // Moved last, because the switch still reads the result.
    out.detail = std::move(result);
    return out;
}

QualityOutcome grade_image(const std::uint8_t* image, int width, int height, int depth,
                           int resolution, images::QualityMapImage& picture,
                           std::size_t picture_bytes) {
    QualityOutcome out;
    // A fresh outcome already carries kQualityInvalidInput, so returning it unchanged reports the
    // error.
    if (image == nullptr || picture.pixels == nullptr || width <= 0 || height <= 0 ||
        depth != kImageDepth || (resolution <= 0 && resolution != kResolutionUnknown))
        return out;
    // Multiplied as size_t because the product can exceed int: 50000 x 50000 is 2.5 billion. A
    // picture that fits exactly is accepted.
    if (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > picture_bytes) {
        out.code = kQualityPictureTooSmall;
        return out;
    }
    const int ppi = resolution == kResolutionUnknown ? kDefaultResolution : resolution;
    try {
        out = outcome_of(nfiq::grade(image, width, height, ppi));
    } catch (const std::bad_alloc&) {
        // The engine's working buffers did not fit: a failure like any other, nothing drawn.
        out = QualityOutcome{};
        out.code = kQualityOutOfMemory;
        return out;
    }
    // Drawn before the grade-5 results are told apart, so they show their picture too.
    if (out.code >= 0) draw_quality_picture(out.detail.maps.quality, width, height, picture);
    return out;
}

int ImageQuality::Grade(const std::uint8_t* image, int width, int height, int depth, int resolution,
                        images::QualityMapImage& picture, int& grade, float& confidence) {
    const QualityOutcome out =
        grade_image(image, width, height, depth, resolution, picture, images::kQualityMapBytes);
    // On failure the caller's variables keep their earlier values, so the code must be checked
    // before they are used.
    if (out.code >= 0) {
        grade = out.grade;
        confidence = out.confidence;
    }
    return out.code;
}

}  // namespace review
