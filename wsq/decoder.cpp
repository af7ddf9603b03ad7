// decode(): parse the tables and blocks, dequantise into the subbands, synthesise, convert to
// bytes.
#include <cstring>

#include "wsq/file_reader.h"
#include "wsq/geometry.h"
#include "wsq/quantiser.h"
#include "wsq/wavelet.h"
#include "wsq/wsq.h"

namespace wsq {
namespace {

// y * R + M, rounded half up and clipped to 0..255, all in binary32; NaN (only from absurd
// tables) gives 0, as in the reference decoder.
std::uint8_t to_pixel(float y, float scale, float shift) {
    const float t = y * scale + shift + 0.5f;
    if (!(t >= 0.0f)) return 0;
    if (t > 255.0f) return 255;
    return static_cast<std::uint8_t>(t);
}

}  // namespace

int decode(const std::uint8_t* data, std::size_t size, DecodedImage& out, std::string* error,
           std::size_t max_pixels) {
    out = DecodedImage{};
    if (data == nullptr && size > 0) {
        if (error) *error = "no data";
        return kInvalidArgument;
    }
    ParsedFile file;
    const Status s = read_file(data, size, max_pixels, file);
    if (!s.ok()) {
        if (error) *error = s.message;
        return s.code;
    }
    const Geometry g = make_geometry(file.width, file.height);
    const std::size_t count = static_cast<std::size_t>(file.width) * file.height;
    std::vector<float> image(count, 0.0f);
    dequantise(file.values, file.widths, file.center, file.width, g, image);
    std::vector<float> scratch;
    synthesise(image, file.width, g, file.filters, scratch);

    out.width = file.width;
    out.height = file.height;
    out.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) out.pixels[i] = to_pixel(image[i], file.scale, file.shift);
    out.ppi = nist_comment_ppi(file.comments);
    out.comments = std::move(file.comments);
    if (error) error->clear();
    return kOk;
}

const char* result_name(int result) {
    switch (result) {
        case kOk: return "ok";
        case kInvalidArgument: return "invalid argument";
        case kImageTooSmall: return "image too small";
        case kImageTooLarge: return "image too large";
        case kTruncated: return "truncated file";
        case kMalformed: return "malformed file";
        case kUnsupported: return "unsupported file";
        default: return "unknown result";
    }
}

}  // namespace wsq
