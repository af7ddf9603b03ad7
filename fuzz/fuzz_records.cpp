// Arbitrary bytes as an ISO 19794-2 and an ANSI 378 minutiae record and as an ISO 19794-4
// finger image record, and as the extractor's template record converted to minutiae records.
// Whatever a reader accepts must write back and read again to the same values; a rejected
// record leaves nothing behind.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "interchange/finger_image_record.h"
#include "interchange/minutiae_record.h"
#include "interchange/template_minutiae.h"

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

// The first 400 bytes (zero-padded) as the extractor's template record: whatever converts must
// be a view the writer takes, every minutia inside the image.
void from_template(std::span<const std::uint8_t> bytes) {
    using namespace interchange;
    std::vector<std::uint8_t> record(400, 0);
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), record.size()), record.begin());
    TemplateSource source;
    source.width = 2 * (record[14] | (record[15] << 8));  // accept the record's own centre
    source.height = 2 * (record[16] | (record[17] << 8));
    for (MinutiaeFormat format : {MinutiaeFormat::Iso19794_2_2005, MinutiaeFormat::Ansi378_2004}) {
        MinutiaeRecord r;
        const Result converted = minutiae_record_from_template(record, source, format, r);
        require(converted.ok() || converted.code == kInvalidValue);
        if (!converted.ok()) continue;
        for (const RecordMinutia& m : r.views.at(0).minutiae)
            require(m.x >= 0 && m.x < source.width && m.y >= 0 && m.y < source.height);
        std::vector<std::uint8_t> out;
        require(write_minutiae_record(r, out).ok());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    minutiae(bytes, interchange::MinutiaeFormat::Iso19794_2_2005);
    minutiae(bytes, interchange::MinutiaeFormat::Ansi378_2004);
    image(bytes);
    from_template(bytes);
    return 0;
}
