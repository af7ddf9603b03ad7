// Arbitrary bytes as an ISO 19794-2 and an ANSI 378 minutiae record and as an ISO 19794-4
// finger image record. Whatever a reader accepts must write back and read again to the same
// values; a rejected record leaves nothing behind.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "interchange/finger_image_record.h"
#include "interchange/minutiae_record.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void minutiae(std::span<const std::uint8_t> bytes, interchange::MinutiaeFormat format) {
    using namespace interchange;
    MinutiaeRecord r;
    const ReadResult read = read_minutiae_record(bytes, format, r);
    if (!read.ok()) {
        require(r.views.empty());
        return;
    }
    require(detect_minutiae_format(bytes).has_value());
    std::vector<std::uint8_t> out;
    require(write_minutiae_record(r, out).ok());
    require(out.size() == bytes.size());
    MinutiaeRecord back;
    require(read_minutiae_record(out, format, back).ok());
    require(back == r);
    const auto other = format == MinutiaeFormat::Ansi378_2004 ? MinutiaeFormat::Iso19794_2_2005
                                                              : MinutiaeFormat::Ansi378_2004;
    require(write_minutiae_record(convert_minutiae_record(r, other), out).ok());
}

void image(std::span<const std::uint8_t> bytes) {
    using namespace interchange;
    FingerImageRecord r;
    const ReadResult read = read_finger_image_record(bytes, r);
    if (!read.ok()) {
        require(r.images.empty());
        return;
    }
    std::vector<std::uint8_t> out;
    require(write_finger_image_record(r, out).ok());
    require(out.size() == bytes.size());
    FingerImageRecord back;
    require(read_finger_image_record(out, back).ok());
    require(back == r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    minutiae(bytes, interchange::MinutiaeFormat::Iso19794_2_2005);
    minutiae(bytes, interchange::MinutiaeFormat::Ansi378_2004);
    image(bytes);
    return 0;
}
