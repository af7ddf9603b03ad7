// WSQ (Wavelet Scalar Quantization) codec for 8-bit grey fingerprint images, compatible with the
// FBI/NIST reference tools: the decoder gives exactly the reference decoder's pixels, and the
// encoder writes the files the reference encoder writes for the same pixels, rate and PPI
// (except where the reference encoder's result is plainly wrong, see encode()).
//
// Toolkit-free and exception-free: every function returns a result code (kOk or one of the
// errors below) and, when `error` is not null, a message naming what is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wsq {

enum Result : int {
    kOk = 0,
    kInvalidArgument = 1,  // null pointer, bad size, PPI or bit rate
    kImageTooSmall = 2,    // encode: under 256 x 256; decode: under 49 x 49
    kImageTooLarge = 3,    // more than the pixel limit
    kTruncated = 4,        // the file ends inside a segment or a block
    kMalformed = 5,        // a segment, table or code that cannot be right
    kUnsupported = 6,      // valid in the format, but not written by any WSQ encoder we know
};

// Smallest image the encoder accepts (the reference encoder's own limit).
inline constexpr int kMinEncodeSide = 256;
// Smallest image the decoder accepts: below it the reference decoder's filters read outside the
// lines they filter, so there is no reference output to agree with.
inline constexpr int kMinDecodeSide = 49;
// Default limit on the pixels of a decoded or encoded image (8192 x 8192): a ten-print card at
// 1000 ppi fits; a damaged header asking for gigabytes gets an error instead of an allocation.
inline constexpr std::size_t kDefaultMaxPixels = std::size_t{1} << 26;

// The bit rates users choose: 0.75 (about 15:1, the usual FBI setting) and 2.25 (about 5:1).
inline constexpr double kRateLow = 0.75;
inline constexpr double kRateHigh = 2.25;

struct DecodedImage {
    int width = 0;
    int height = 0;
    int ppi = -1;                       // from the NIST comment's PPI field; -1 when unknown
    std::vector<std::uint8_t> pixels;   // width * height, row-major, top row first
    std::vector<std::string> comments;  // text of every comment segment, in file order
};

// Encodes width x height pixels (row-major, top row first) at `bit_rate` bits per pixel
// (0 < bit_rate <= 8; 0.75 and 2.25 in practice). `ppi` goes into the NIST comment; 0 or a
// negative value writes -1 (unknown). The file replaces `out`'s content.
//
// Refuses images under 256 x 256 (kImageTooSmall), as the reference encoder does, and over
// kDefaultMaxPixels pixels. Where the reference encoder's bin widths are so fine that quantised
// values overflow (very smooth images, which it codes as a flat grey), bin widths are widened
// until every value fits; all other images give the reference encoder's bytes.
int encode(const std::uint8_t* pixels, int width, int height, int ppi, double bit_rate,
           std::vector<std::uint8_t>& out, std::string* error);

// Decodes a WSQ file of `size` bytes into `out` (replaced; left empty on failure). Never reads
// outside [data, data + size). Images with more than `max_pixels` pixels are refused.
int decode(const std::uint8_t* data, std::size_t size, DecodedImage& out, std::string* error,
           std::size_t max_pixels = kDefaultMaxPixels);

// A short English name of a result code ("ok", "truncated file", ...).
const char* result_name(int result);

}  // namespace wsq
