/*
 * Finds the reference data below TVF_SHARED_DATA_DIR and loads it for the tests. The listing turns
 * the names of the output folders into input and output paths without opening a file, and the
 * readers later take such paths and report failure as nullopt. Absent data therefore shows up as
 * an empty list or an empty optional, which lets a test skip.
 */
#include "nfiq/testing/reference_files.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "nfiq/block_map_text.h"

namespace nfiq::testing {
namespace fs = std::filesystem;

fs::path shared_data_dir() {
    return fs::path(TVF_SHARED_DATA_DIR);
}

fs::path reference_dir() {
    return shared_data_dir() / "nfiq" / "reference";
}

std::string missing_reference_message() {
    return "NFIQ reference outputs not found in " + reference_dir().string() +
           " (set TVF_SHARED_DATA_DIR to the folder holding nfiq/reference and data/)";
}

namespace {

std::vector<std::string> subfolders(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error_code overload a missing folder yields the end iterator instead of throwing,
    // so the result is simply empty.
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
        if (e.is_directory()) names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting keeps the order of the parameterised tests the same
    // on every machine.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<ReferenceImage> reference_images() {
    std::vector<ReferenceImage> images;
    const fs::path real = reference_dir() / "FVC2002_DB1_B";
    for (const std::string& name : subfolders(real)) {
        // Folder 101_1 gives the input data/FVC2002_DB1_B/101_1.600.raw, which lies outside the
        // reference folder.
        images.push_back({"FVC2002_DB1_B", name,
                          shared_data_dir() / "data" / "FVC2002_DB1_B" / (name + ".600.raw"),
                          real / name});
    }
    const fs::path edge = reference_dir() / "EDGE";
    // Edge inputs lie beside their output folders; subfolders() passes over them because it takes
    // directories only.
    for (const std::string& name : subfolders(edge))
        images.push_back({"EDGE", name, edge / (name + ".600.raw"), edge / name});
    return images;
}

std::optional<std::string> read_text_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<BlockMap> read_block_map_file(const fs::path& path) {
    const std::optional<std::string> text = read_text_file(path);
    if (!text) return std::nullopt;
    return parse_block_map(*text);
}

std::optional<std::vector<std::uint8_t>> read_raw_file(const fs::path& path,
                                                       std::size_t expected_size) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (bytes.size() != expected_size) return std::nullopt;
    return bytes;
}

std::vector<ReferenceImage> reference_corpus_or_placeholder() {
    std::vector<ReferenceImage> images = reference_images();
    // The placeholder's set and name are empty, so reference_test_name() sees "_" and returns
    // "missing".
    if (images.empty()) images.push_back({});
    return images;
}

std::string reference_test_name(const ReferenceImage& image) {
    std::string name = image.set + "_" + image.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name == "_" ? std::string("missing") : name;
}

}  // namespace nfiq::testing
