// Reading and writing 8-bit grey image files for the command-line tools and the station's
// import paths. Toolkit-free; nothing here throws: every failure is a message in the result.
//
// Read: PNG, TIFF, BMP (8-bit palette, 24- and 32-bit, bottom-up or top-down), PGM (P5 and P2)
// by their content, and headerless RAW given its width and height. Colour becomes grey by the
// luma rule grey = (299 R + 587 G + 114 B + 500) / 1000 (integer division); a pixel with an
// alpha channel is laid over white, as a print lies on the white platen. Sample values are taken
// as stored (no gamma correction); samples deeper than 8 bits are scaled to 0..255.
//
// Write: PNG (8-bit grey, or 8-bit RGB for overlays), PGM (P5) and RAW. A file is written under
// a temporary name and renamed into place, so a failed write never leaves a half file behind or
// destroys the file that was there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "images/grey_levels.h"

namespace images {

// The largest image the readers accept: each side and the pixel count. A fingerprint image at
// 1000 ppi of a full ten-print card stays well inside; a corrupt header asking for more gets a
// clear error instead of a huge allocation.
inline constexpr int kMaxImageSide = 16384;
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 24;
// Files larger than this are refused before they are read.
inline constexpr std::int64_t kMaxImageFileBytes = std::int64_t{256} << 20;

// A whole file, read in blocks (pipes and special files work, a file that grows while it is read
// still stops at kMaxImageFileBytes); or an error naming the file, with no bytes.
struct FileBytes {
    std::vector<std::uint8_t> bytes;
    std::string error;
};
FileBytes read_file_bytes(const std::filesystem::path& path);

// The scanner's platen as the station sees it: 600 x 600 pixels, white where no finger lies.
inline constexpr int kPlatenSide = 600;

// A decoded image: row 0 at the top, rows packed (bytes.size() == width * height).
// On failure error says why, width and height are 0 and bytes is empty.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
    std::string error;

    bool ok() const { return error.empty(); }
};

// Reads a PNG, TIFF, BMP or PGM file, recognised by its first bytes (not by its name).
// Errors name the file.
GreyImage read_grey_image(const std::filesystem::path& path);

// Reads a headerless 8-bit RAW file of exactly width x height bytes.
GreyImage read_raw_grey_image(const std::filesystem::path& path, int width, int height);

// The same decoders over bytes in memory (the file readers use them).
GreyImage decode_grey_image(std::span<const std::uint8_t> file_bytes);
GreyImage decode_raw_grey_image(std::span<const std::uint8_t> file_bytes, int width, int height);

// Writers: pixels holds width x height packed bytes (rgb: 3 bytes a pixel, R first). They
// return an empty string on success, otherwise a message naming the file.
std::string write_png_grey(const std::filesystem::path& path, std::span<const std::uint8_t> pixels,
                           int width, int height);
std::string write_png_rgb(const std::filesystem::path& path, std::span<const std::uint8_t> rgb,
                          int width, int height);
std::string write_pgm(const std::filesystem::path& path, std::span<const std::uint8_t> pixels,
                      int width, int height);
std::string write_raw(const std::filesystem::path& path, std::span<const std::uint8_t> pixels,
                      int width, int height);

// Places an image on a white kPlatenSide x kPlatenSide platen, centred; a larger image is cropped
// to its centre. Where the difference of sizes is odd, the extra white column or row (or the
// extra cropped one) is on the right or at the bottom. A failed image passes its error on.
GreyImage place_on_platen(const GreyImage& image);

}  // namespace images
