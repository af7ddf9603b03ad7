// The images of an evaluation and the finger each shows: from a folder of files named
// finger_impression (101_3.png, f00004_01.png) or from a list file of `image finger-id` lines.
// Images come out grouped by finger, in a fixed order, so that pair lists and reports are the
// same from run to run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eval {

struct ImageEntry {
    std::filesystem::path path;
    std::string finger;
    // Orders the impressions of one finger; the smallest is the finger's first impression.
    long impression = 0;
};

struct ImageSet {
    std::vector<ImageEntry> images;  // by finger, then by impression
    std::vector<std::string> notes;  // files left out, and why
    std::string error;               // empty when the set could be read

    bool ok() const { return error.empty(); }
};

struct ImageName {
    std::string finger;
    long impression = 0;
};

// Splits a file name at the last '_' of its part before the first '.': "101_3.600.raw" is
// finger "101", impression 3. Nothing when there is no '_', the finger part is empty or the
// impression is not a decimal number.
std::optional<ImageName> parse_image_name(std::string_view file_name);

// The image files of a folder (not its subfolders): PNG, BMP, PGM, TIFF, and RAW only when
// raw_allowed (a RAW file needs a size). Files of other types and names without a finger are
// listed in notes; two files of the same finger and impression are an error.
ImageSet scan_image_folder(const std::filesystem::path& folder, bool raw_allowed);

// A list of `image finger-id` lines: the last field is the finger, the rest of the line the
// path (relative to the list's folder unless absolute). Blank lines and lines starting with '#'
// are skipped. A finger's impressions are ordered as listed; fingers by their first line.
// A malformed line or an image listed twice is an error naming the line.
ImageSet read_image_list(const std::filesystem::path& list_file);

// True for the extensions the readers take without a size (case-insensitive).
bool is_image_extension(const std::filesystem::path& path);
bool is_raw_extension(const std::filesystem::path& path);

}  // namespace eval
