// Writing a command's output file: under a temporary name beside it, renamed into place once
// every byte is written, so that a failed write leaves neither a half file nor a damaged
// earlier one; an existing file keeps its rights. And reading a whole input file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "images/grey_image_io.h"

namespace tavolaf {

// 'path', as messages name files.
std::string quoted(const std::filesystem::path& path);

// Returns an empty string, or the reason naming the file.
std::string write_file_atomically(const std::filesystem::path& path,
                                  std::span<const std::uint8_t> bytes);

// The whole file, or an error naming it (too large: over images::kMaxImageFileBytes).
using images::FileBytes;
inline FileBytes read_whole_file(const std::filesystem::path& path) {
    return images::read_file_bytes(path);
}

}  // namespace tavolaf
