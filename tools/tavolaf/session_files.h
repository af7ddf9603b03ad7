// A ten-print session read from files for tavolaf seqcheck: a folder of images named by slot,
// or an ANSI/NIST-ITL transaction; and the file names tavolaf an2k images gives its images.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "images/finger_image_store.h"
#include "images/grey_image_io.h"
#include "interchange/an2k_images.h"

namespace tavolaf {

struct SessionPrint {
    images::ImageKind kind = images::ImageKind::Flat;
    int slot = 0;
    std::string source;  // the file, or "FILE record N" for a transaction's image
    images::GreyImage image;
};

struct SessionFiles {
    std::vector<SessionPrint> prints;  // at most one per slot and kind
};

struct SlotName {
    images::ImageKind kind = images::ImageKind::Flat;
    int slot = 0;
};

// The slot and kind a file name gives: "02_plain.png" (standard finger position, plain or
// rolled) or "RightIndex_flat.png" (the station's slot label with case, spaces, '-' and '_'
// ignored; flat or roll). A trailing "_2", "_3"... (a further image of the same print) is
// allowed; nothing when the name follows neither form.
std::optional<SlotName> slot_of_file_name(const std::filesystem::path& file);

// "02_plain", "07_rolled": the name of an image of a standard position 1..10 and impression.
std::string position_file_stem(int position, bool rolled);

// "02_plain", "07_rolled" for a transaction's image record (the first of its positions;
// impressions other than plain and rolled as "imp<code>").
std::string record_file_stem(const interchange::An2kImageInfo& info);

// The record's image decoded: uncompressed 8-bit, or WSQ; anything else is an error.
images::GreyImage decode_record_image(const interchange::An2kImageInfo& info);

// Reads a folder or a transaction; an empty string, or why it cannot be read (bad input).
std::string read_session(const std::filesystem::path& path,
                         const std::optional<std::pair<int, int>>& raw_size, SessionFiles& out);

}  // namespace tavolaf
