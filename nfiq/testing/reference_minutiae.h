// Test support: the reference tool's minutiae (minutiae_rel.tsv) and its NFIQ outputs (nfiq.txt,
// nfiq_detail.txt) for one reference image.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nfiq/minutia.h"
#include "nfiq/network.h"

namespace nfiq::testing {

// Reads minutiae_rel.tsv (header, then idx x y dir RIG|BIF appearing feature_id reliability).
// Edges are not in the file and stay 0. nullopt if missing or malformed.
std::optional<MinutiaList> read_reference_minutiae(const std::filesystem::path& path);

struct ReferenceNfiq {
    int grade = 0;
    float confidence = 0.0f;
    FeatureVector features{};
    bool special = false;  // one of the fixed-grade results
    std::string status;    // "OK" or the special case's name
};

// Reads nfiq.txt: "grade confidence", the eleven features, then "status OK" or "special NAME ...".
std::optional<ReferenceNfiq> read_reference_nfiq(const std::filesystem::path& path);

struct ReferenceNfiqDetail {
    int num_minutiae = 0;
    std::string status;
    FeatureVector features{};
    std::optional<FeatureVector> normalised;      // "znorm none" gives nullopt
    std::optional<GradeActivations> activations;  // "activations none" gives nullopt
    int grade = 0;
    float confidence = 0.0f;
};

std::optional<ReferenceNfiqDetail> read_reference_nfiq_detail(const std::filesystem::path& path);

}  // namespace nfiq::testing
