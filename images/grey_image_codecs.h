// The decoders and encoders behind grey_image_io.h, one file per format, and the rules they
// share (size limits, colour to grey, alpha over white). Internal to images/.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "images/grey_image_io.h"

namespace images::codec {

// Each decoder gets the whole file; the magic bytes have already been recognised.
GreyImage decode_png(std::span<const std::uint8_t> file);
GreyImage decode_tiff(std::span<const std::uint8_t> file);
GreyImage decode_bmp(std::span<const std::uint8_t> file);
GreyImage decode_pgm(std::span<const std::uint8_t> file);

// PNG encoding into memory; channels is 1 (grey) or 3 (RGB). Empty string on success.
std::string encode_png(std::span<const std::uint8_t> pixels, int width, int height, int channels,
                       std::vector<std::uint8_t>& out);

inline GreyImage failure(std::string message) {
    GreyImage image;
    image.error = std::move(message);
    return image;
}

// Whether width x height is a size the readers accept; check_dimensions gives the reason when
// it is not (empty when it is).
constexpr bool within_limits(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}
std::string check_dimensions(std::int64_t width, std::int64_t height);

inline std::uint8_t grey_from_rgb(unsigned r, unsigned g, unsigned b) {
    return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// A grey value with straight (not premultiplied) alpha, laid over white.
inline std::uint8_t grey_over_white(unsigned grey, unsigned alpha) {
    return static_cast<std::uint8_t>((grey * alpha + kWhite * (255 - alpha) + 127) / 255);
}

// A sample of 0..max_value scaled to 0..255, rounding to nearest.
inline std::uint8_t scale_to_byte(std::uint64_t value, std::uint64_t max_value) {
    return static_cast<std::uint8_t>((value * 255u + max_value / 2) / max_value);
}

}  // namespace images::codec
