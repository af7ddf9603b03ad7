#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "images/grey_image_io.h"
#include "images/image_files.h"

namespace tavolaf {

std::string quoted(const std::filesystem::path& path) {
    std::string text = "'";
    text += path.string();
    text += '\'';
    return text;
}

std::string write_file_atomically(const std::filesystem::path& path,
                                  std::span<const std::uint8_t> bytes) {
    // The station's own file writer, whose RAW form takes any bytes as one row: a temporary
    // file renamed into place, an existing file's mode and owner kept, a link's target written
    // and a read-only file refused, as saving an image from the station does.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return "cannot write " + quoted(path) + ": " + std::to_string(bytes.size()) + " bytes are too many";
    const images::WriteResult r =
        images::WriteRaw(path.string(), bytes.data(), static_cast<int>(bytes.size()), 1);
    if (!r) return "cannot write " + quoted(path) + ": " + r.reason;
    return {};
}

FileBytes read_whole_file(const std::filesystem::path& path) {
    FileBytes result;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        result.error = "cannot open " + quoted(path) + ": " + std::strerror(errno);
        return result;
    }
    std::uint8_t block[64 * 1024];
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, f);
        if (static_cast<std::int64_t>(result.bytes.size() + n) > images::kMaxImageFileBytes) {
            result.error = quoted(path) + " is larger than " +
                           std::to_string(images::kMaxImageFileBytes) + " bytes";
            break;
        }
        result.bytes.insert(result.bytes.end(), block, block + n);
        if (n < sizeof block) {
            if (std::ferror(f)) result.error = "cannot read " + quoted(path) + ": " + std::strerror(errno);
            break;
        }
    }
    std::fclose(f);
    if (!result.error.empty()) result.bytes.clear();
    return result;
}

}  // namespace tavolaf
