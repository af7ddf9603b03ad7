// Image options shared by the subcommands that read fingerprint images: the --size of RAW
// files and reading a file by its name (RAW by extension, the others by their content).
#pragma once

#include <filesystem>
#include <optional>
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

// A RAW file (by its extension) needs raw_size; its absence is the image's error.
images::GreyImage read_image_file(const std::filesystem::path& path,
                                  const std::optional<std::pair<int, int>>& raw_size);

}  // namespace tavolaf
