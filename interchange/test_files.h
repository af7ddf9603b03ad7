// Reading the reference files of ../shared in the tests; they are never copied here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace interchange::testing {

inline std::filesystem::path reference_dir() {
    return std::filesystem::path(TVF_SHARED_DATA_DIR) / "interchange" / "reference";
}

inline std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace interchange::testing

// Skips the test with a message when the reference folder is missing.
#define TVF_REQUIRE_REFERENCE()                                                                   \
    do {                                                                                          \
        if (!std::filesystem::is_directory(interchange::testing::reference_dir()))                \
            GTEST_SKIP() << "reference files missing: " << interchange::testing::reference_dir(); \
    } while (0)
