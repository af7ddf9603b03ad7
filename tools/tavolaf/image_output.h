// Writing a grey image in the format its file name's extension names: the formats tavolaf
// convert writes and tavolaf an2k images uses for PNG.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "images/grey_image_io.h"

namespace tavolaf {

enum class ImageFormat { Png, Bmp, Pgm, Tiff, Raw, Wsq, Fir };

// By extension, in any case: .png, .bmp, .pgm, .tif or .tiff, .raw, .wsq, .fir.
std::optional<ImageFormat> image_format_of(const std::filesystem::path& path);

// ".wsq, .png, .bmp, .pgm, .tif, .raw or .fir", for messages and help.
const char* image_extensions_text();

struct ImageOutput {
    int ppi = 500;            // the WSQ comment, TIFF resolution and finger image record
    double wsq_rate = 0.75;   // bits per pixel of a WSQ file (also a .fir's WSQ image)
    bool fir_wsq = false;     // a .fir holds the image WSQ-compressed instead of raw
};

// A WSQ stream of the image (at least 256 x 256) into out; an empty string or the reason.
std::string encode_wsq(const images::GreyImage& image, int ppi, double rate,
                       std::vector<std::uint8_t>& out);

// An uncompressed 8-bit grey baseline TIFF with its resolution in pixels per inch.
std::vector<std::uint8_t> encode_tiff_grey(const images::GreyImage& image, int ppi);

// Encodes and writes atomically; an empty string or the reason.
std::string write_image(const std::filesystem::path& path, ImageFormat format,
                        const images::GreyImage& image, const ImageOutput& output);

}  // namespace tavolaf
