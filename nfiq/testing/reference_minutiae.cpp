/*
 * Parses the reference tool's text outputs into structs that tests can compare with the engine's
 * results. Each reader loads the whole file through read_text_file and then takes it apart with
 * string streams. A missing file and a malformed one both end in nullopt, so a caller never
 * receives a partly filled result.
 */
#include "nfiq/testing/reference_minutiae.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "nfiq/testing/reference_files.h"

namespace nfiq::testing {
namespace {

// Floats as printed with 9 significant digits read back exactly with strtof.
bool parse_float(const std::string& word, float& out) {
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    // The first test refuses a word with no number in it, the second one with trailing characters:
    // "0.5x" stops at 'x' and fails.
    return end != word.c_str() && *end == '\0';
}

// Takes exactly N words and leaves the stream after the last, so the caller can read on from
// there. On failure the array may be partly overwritten.
template <std::size_t N>
bool parse_floats(std::istream& in, std::array<float, N>& out) {
    for (float& v : out) {
        std::string word;
        if (!(in >> word) || !parse_float(word, v)) return false;
    }
    return true;
}

}  // namespace

std::optional<MinutiaList> read_reference_minutiae(const std::filesystem::path& path) {
    const auto text = read_text_file(path);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::string line;
    // The header must begin with "idx"; this also refuses an empty file.
    if (!std::getline(in, line) || line.rfind("idx", 0) != 0) return std::nullopt;
    MinutiaList list;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream row(line);
        int index = 0, appearing = 0;
        std::string type, reliability;
        Minutia m;
        // Reliability is read as a word so that the strtod check below can refuse trailing
        // characters in it.
        if (!(row >> index >> m.x >> m.y >> m.direction >> type >> appearing >> m.feature_id >>
              reliability))
            return std::nullopt;
        if (type != "RIG" && type != "BIF") return std::nullopt;
        m.type = type == "RIG" ? kRidgeEnding : kBifurcation;
        m.appearing = appearing != 0;
        char* end = nullptr;
        m.reliability = std::strtod(reliability.c_str(), &end);
        // The index must equal the number of rows already taken: the third data row has to carry
        // 2. A lost, repeated or reordered row thus rejects the file instead of shifting the later
        // minutiae.
        if (*end != '\0' || index != static_cast<int>(list.size())) return std::nullopt;
        list.push_back(m);
    }
    return list;
}

std::optional<ReferenceNfiq> read_reference_nfiq(const std::filesystem::path& path) {
    const auto text = read_text_file(path);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    ReferenceNfiq out;
    std::string confidence, kind;
    if (!(in >> out.grade >> confidence) || !parse_float(confidence, out.confidence))
        return std::nullopt;
    // Reads on from the same stream, so the features must directly follow the confidence; line
    // breaks count as plain whitespace.
    if (!parse_floats(in, out.features)) return std::nullopt;
    if (!(in >> kind >> out.status)) return std::nullopt;
    // Text after the status word is not read, so a special line may carry more words.
    if (kind != "status" && kind != "special") return std::nullopt;
    out.special = kind == "special";
    return out;
}

std::optional<ReferenceNfiqDetail> read_reference_nfiq_detail(const std::filesystem::path& path) {
    const auto text = read_text_file(path);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::string line;
    ReferenceNfiqDetail out;
    bool have_features = false, have_grade = false;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string key;
        // A blank line has no key and is passed over; a line with an unknown key falls through the
        // chain below in the same way.
        if (!(row >> key)) continue;
        if (key == "num_minutiae") {
            if (!(row >> out.num_minutiae)) return std::nullopt;
        } else if (key == "status") {
            if (!(row >> out.status)) return std::nullopt;
        } else if (key == "features") {
            if (!parse_floats(row, out.features)) return std::nullopt;
            have_features = true;
        } else if (key == "znorm" || key == "activations") {
            // Leaves the optional empty, which keeps "no values" apart from a vector of zeros.
            if (line.find("none") != std::string::npos) continue;
            if (key == "znorm") {
                // Parsed into a local first, so the optional is set only once all its values have
                // been read.
                FeatureVector v{};
                if (!parse_floats(row, v)) return std::nullopt;
                out.normalised = v;
            } else {
                GradeActivations v{};
                if (!parse_floats(row, v)) return std::nullopt;
                out.activations = v;
            }
        } else if (key == "grade") {
            if (!(row >> out.grade)) return std::nullopt;
            have_grade = true;
        } else if (key == "confidence") {
            std::string word;
            if (!(row >> word) || !parse_float(word, out.confidence)) return std::nullopt;
        }
    }
    // Features and grade are the required keys; without the others their fields keep the defaults.
    if (!have_features || !have_grade) return std::nullopt;
    return out;
}

}  // namespace nfiq::testing
