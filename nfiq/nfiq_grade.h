// The NFIQ 1.0 grade of an 8-bit grey fingerprint image in one call: block maps, binarisation,
// minutiae with reliabilities, the eleven features, the network, the grade and its confidence.
// Every intermediate product is handed back, for the review pictures, the dump files and tests.
#pragma once

#include <cstdint>

#include "nfiq/binary_image.h"
#include "nfiq/block_maps.h"
#include "nfiq/minutia.h"
#include "nfiq/network.h"

namespace nfiq {

// Result codes: the network graded the image; no block of the quality map is above 0; 5 or
// fewer minutiae (tested first); the input is unusable (no pixels, or smaller than 25 x 25).
inline constexpr int kGradeOk = 0;
inline constexpr int kGradeEmptyImage = 1;
inline constexpr int kGradeTooFewMinutiae = 2;
inline constexpr int kGradeInvalidInput = -1;

// At most this many minutiae grade 5 without the network.
inline constexpr int kFewMinutiae = 5;

struct GradeResult {
    int status = kGradeInvalidInput;
    int grade = 5;
    float confidence = 1.0f;
    // Formed for every graded image, also for the two fixed-grade results (for reference only
    // there: the grade does not use them). normalised and activations stay zero unless the
    // network ran.
    FeatureVector features{};
    FeatureVector normalised{};
    GradeActivations activations{};
    MinutiaList minutiae;  // final order, with reliabilities
    BlockMaps maps;
    BinaryImage binary;  // after the loop fills of detection and removal
};

// Minutiae of a binarised image (detection, false-minutia removal, final order); fills small
// loops in `binary`. Reliabilities are not set.
MinutiaList find_minutiae(BinaryImage& binary, const BlockMaps& maps);

// The grade from already computed maps and the binarised image before detection.
GradeResult grade_from_maps(const std::uint8_t* pixels, int width, int height, int ppi,
                            BlockMaps maps, BinaryImage binary);

// pixels: width x height bytes, row-major, no padding. ppi <= 0 stands for 500.
GradeResult grade(const std::uint8_t* pixels, int width, int height, int ppi);

}  // namespace nfiq
