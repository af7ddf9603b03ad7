// Feeds arbitrary images of arbitrary sizes to the extractor. Input: two bytes of width and two
// of height (little-endian, brought into 1..384), one byte choosing the template size, then the
// grey pixels (repeated to fill the image when the input is short). The record must come back
// whole, nothing written past it, the used length matching the count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "extract/extractor_session.h"

namespace {
constexpr int kMaxSide = 384;  // small enough for many runs a second under the sanitizers
constexpr std::uint8_t kGuard = 0x5a;
constexpr std::size_t kGuardBytes = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const int width = 1 + (data[0] | data[1] << 8) % kMaxSide;
    const int height = 1 + (data[2] | data[3] << 8) % kMaxSide;
    const int template_size = data[4] & 1 ? 256 : 400;
    const std::uint8_t* pixels = data + 5;
    const std::size_t pixel_count = size - 5;

    std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * height, 255);
    if (pixel_count > 0) {
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = pixels[i % pixel_count];
    }

    extract::ExtractorSession session;
    if (session.Init(width, height, 500, template_size) != extract::kInitOk) std::abort();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(template_size) + kGuardBytes, kGuard);
    std::int32_t length = -1;
    const int result = session.Extract(image, out, length, 0);
    if (result != extract::kExtractOk && result != extract::kExtractPeriodOutOfRange) std::abort();
    const int count = out[13];
    if (count > session.max_minutiae() || length != 80 + 4 * count) std::abort();
    for (std::size_t i = static_cast<std::size_t>(template_size); i < out.size(); ++i) {
        if (out[i] != kGuard) std::abort();
    }
    return 0;
}
