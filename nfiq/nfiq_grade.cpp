/*
 * Takes an image through the whole chain from padding to verdict. grade builds the block maps and
 * the binary image and hands them over to grade_from_maps, which finds the minutiae and then
 * chooses between a fixed grade 5 and the network. A default GradeResult already means invalid
 * input, so the early returns in grade pass it back untouched.
 */
#include "nfiq/nfiq_grade.h"

#include <utility>

#include "nfiq/binarisation.h"
#include "nfiq/false_minutia_removal.h"
#include "nfiq/features.h"
#include "nfiq/image_maps.h"
#include "nfiq/image_preparation.h"
#include "nfiq/minutia_detection.h"
#include "nfiq/minutia_order.h"
#include "nfiq/reliability.h"

namespace nfiq {

MinutiaList find_minutiae(BinaryImage& binary, const BlockMaps& maps) {
    MinutiaList minutiae = detect_minutiae(binary, maps.direction, maps.high_curve);
    remove_false_minutiae(binary, minutiae, maps);
    order_and_remove_duplicates(minutiae, binary.width);
    return minutiae;
}

GradeResult grade_from_maps(const std::uint8_t* pixels, int width, int height, int ppi,
                            BlockMaps maps, BinaryImage binary) {
    GradeResult result;
    result.maps = std::move(maps);
    result.binary = std::move(binary);
    result.minutiae = find_minutiae(result.binary, result.maps);
    assign_reliabilities(result.minutiae, pixels, width, height, ppi, result.maps.quality);
    result.features = quality_features(result.minutiae, result.maps.quality);
    // Holds for both early returns below; only the network path overwrites it.
    result.grade = 5;
    result.confidence = 1.0f;
    // With five minutiae and an empty quality map this status wins, because it is tested first.
    if (static_cast<int>(result.minutiae.size()) <= kFewMinutiae) {
        result.status = kGradeTooFewMinutiae;
        return result;
    }
    if (foreground_blocks(result.maps.quality) == 0) {
        result.status = kGradeEmptyImage;
        return result;
    }
    result.normalised = normalise_features(result.features);
    result.activations = network_outputs(result.normalised);
    const NetworkVerdict verdict = verdict_from(result.activations);
    result.status = kGradeOk;
    result.grade = verdict.grade;
    result.confidence = verdict.confidence;
    return result;
}

GradeResult grade(const std::uint8_t* pixels, int width, int height, int ppi) {
    GradeResult result;
    if (pixels == nullptr || width <= 0 || height <= 0) return result;
    const PaddedImage padded = prepare_image(pixels, width, height, width);
    BlockMaps maps;
    if (compute_block_maps(padded, maps) != kMapsOk) return result;
    BinaryImage binary = binarise(padded, maps.direction);
    // The unpadded pixels go along as well, because the reliabilities are computed from them and
    // not from the padded image.
    return grade_from_maps(pixels, width, height, ppi, std::move(maps), std::move(binary));
}

}  // namespace nfiq
