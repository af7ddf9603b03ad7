// The station's two image file formats: a 24-bit uncompressed BMP (grey in blue, green and
// red, rows bottom-up, 54-byte header) and headerless RAW bytes, plus the rule that picks the
// format and file name from what the operator typed in the save dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace images {

enum class ImageFileFormat { Bmp, Raw };

// The BMP file of a top-down grey image, byte for byte.
std::vector<std::uint8_t> encode_bmp24(const std::uint8_t* image, int width, int height);

// Both writers return true only when the whole file was written. A file that cannot be created
// or a short write returns false, so that the caller can tell the operator instead of leaving a
// silently truncated file.
bool WriteBmp24(const std::string& path, const std::uint8_t* image, int width, int height);
bool WriteRaw(const std::string& path, const std::uint8_t* image, int width, int height);

struct SaveTarget {
    std::string path;
    ImageFileFormat format = ImageFileFormat::Bmp;
};

// The extension alone decides: "raw" in any case gives a RAW file named .raw, anything else a
// BMP file named .bmp ("finger.jpg" is written as "finger.bmp"). The folder part of the path is
// kept as chosen.
SaveTarget resolve_save_target(const std::string& chosen_path);

}  // namespace images
