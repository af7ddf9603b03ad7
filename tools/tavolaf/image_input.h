// Image options shared by the subcommands that read fingerprint images: the --size of RAW
// files and reading a file by its name (RAW by extension, the others by their content).
//
// WSQ files are read here rather than among images/'s grey image readers: images/ serves the
// station's own file paths and stays free of the codec, while every tavolaf command that
// reads images (extract, nfiq, eval, convert, seqcheck) takes WSQ through this one reader.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "images/grey_image_io.h"

namespace CLI {
class App;
}

namespace tavolaf {

// "WxH" (or "WXH") with both sides 1..images::kMaxImageSide; nothing otherwise.
std::optional<std::pair<int, int>> parse_image_size(const char* text);

// --size WxH, read into raw_size.
void add_image_size_option(CLI::App& app, std::optional<std::pair<int, int>>& raw_size,
                           const std::string& description);

bool is_raw_image(const std::filesystem::path& path);

// A RAW file (by its extension) needs raw_size; its absence is the image's error. PNG, TIFF,
// BMP, PGM, WSQ and ISO/IEC 19794-4 finger image records (their first image) are recognised
// by their first bytes. Errors name the file.
images::GreyImage read_image_file(const std::filesystem::path& path,
                                  const std::optional<std::pair<int, int>>& raw_size);

// The same with the resolution the file gives (WSQ's comment, the record's header); ppi is 0 when it gives none.
struct InputImage {
    images::GreyImage grey;
    int ppi = 0;
};
InputImage read_input_image(const std::filesystem::path& path,
                            const std::optional<std::pair<int, int>>& raw_size);

// Whether bytes start as a WSQ stream does (the SOI marker FF A0).
bool looks_like_wsq(std::span<const std::uint8_t> bytes);

}  // namespace tavolaf
