// Test support: the reference outputs of another NFIQ 1.0 tool on 100 images (80 real prints and
// 20 edge cases), found below TVF_SHARED_DATA_DIR. Tests skip when the folder is missing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "nfiq/block_maps.h"

namespace nfiq::testing {

inline constexpr int kReferenceSide = 600;  // every reference image is 600 x 600, 8-bit

struct ReferenceImage {
    std::string set;                // "FVC2002_DB1_B" or "EDGE"
    std::string name;               // e.g. "101_1"
    std::filesystem::path input;    // the 8-bit raw image
    std::filesystem::path outputs;  // folder holding <name>.dm, .lcm, ..., nfiq.txt

    std::filesystem::path output(const std::string& extension) const {
        return outputs / (name + extension);
    }
};

// For readable names of parameterised tests.
inline void PrintTo(const ReferenceImage& image, std::ostream* out) {
    *out << image.set << "/" << image.name;
}

std::filesystem::path shared_data_dir();
std::filesystem::path reference_dir();
// Empty when the reference folder is missing; then a test calls GTEST_SKIP() with
// missing_reference_message().
std::vector<ReferenceImage> reference_images();

// The corpus as the parameters of a test suite: when the data is missing, one placeholder keeps
// the suite instantiated, and its test then skips.
std::vector<ReferenceImage> reference_corpus_or_placeholder();
// "<set>_<name>" with every other character as '_', "missing" for the placeholder.
std::string reference_test_name(const ReferenceImage& image);
std::string missing_reference_message();

std::optional<std::string> read_text_file(const std::filesystem::path& path);
// A block map text file (lines of "%2d " values); nullopt if missing or malformed.
std::optional<BlockMap> read_block_map_file(const std::filesystem::path& path);
// Raw bytes of exactly `expected_size` bytes (an input image or a .brw); nullopt otherwise.
std::optional<std::vector<std::uint8_t>> read_raw_file(const std::filesystem::path& path,
                                                       std::size_t expected_size);

}  // namespace nfiq::testing
