// Arbitrary bytes for the grey image decoders (PNG, TIFF, BMP, PGM recognised by content, and
// RAW with a size taken from the input), then the platen placement of what decodes. Every
// answer is either a consistent image or an error message, never both, never neither.
#include <cstdint>
#include <cstdlib>

#include "images/grey_image_io.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void check(const images::GreyImage& image) {
    if (image.ok()) {
        require(image.width > 0 && image.height > 0);
        require(image.bytes.size() ==
                static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
        const images::GreyImage platen = images::place_on_platen(image);
        require(platen.ok() &&
                platen.bytes.size() ==
                    static_cast<std::size_t>(images::kPlatenSide) * images::kPlatenSide);
    } else {
        require(!image.error.empty() && image.width == 0 && image.height == 0 &&
                image.bytes.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    check(images::decode_grey_image(bytes));
    if (size >= 2) {
        const int width = data[0] + 1;
        const int height = data[1] + 1;
        check(images::decode_raw_grey_image(bytes.subspan(2), width, height));
    }
    return 0;
}
