// Arbitrary bytes for the WSQ decoder. Every answer is either a consistent image or an error
// message, never both; an image the encoder accepts is encoded again and must decode.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "wsq/wsq.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// Keeps each run short: the header may ask for any size up to 65535 x 65535.
constexpr std::size_t kFuzzMaxPixels = std::size_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    wsq::DecodedImage image;
    std::string error;
    const int result = wsq::decode(data, size, image, &error, kFuzzMaxPixels);
    if (result != wsq::kOk) {
        require(!error.empty() && image.width == 0 && image.height == 0 && image.pixels.empty());
        return 0;
    }
    require(image.width >= wsq::kMinDecodeSide && image.height >= wsq::kMinDecodeSide);
    require(image.pixels.size() == static_cast<std::size_t>(image.width) * image.height);
    if (image.width < wsq::kMinEncodeSide || image.height < wsq::kMinEncodeSide) return 0;
    std::vector<std::uint8_t> file;
    require(wsq::encode(image.pixels.data(), image.width, image.height, image.ppi, wsq::kRateLow,
                        file, &error) == wsq::kOk);
    wsq::DecodedImage again;
    require(wsq::decode(file.data(), file.size(), again, &error) == wsq::kOk);
    require(again.width == image.width && again.height == image.height);
    return 0;
}
