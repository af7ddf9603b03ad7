/*
 * Flattens the image-bearing records of a parsed transaction into plain An2kImageInfo entries.
 * image_records takes the scanning resolution from the first record, then walks the others in
 * order and hands Type-14 to type14_info and Type-4 to type4_info. Pixel bytes are not copied, so
 * the transaction must stay in place and unchanged while the entries are in use.
 */
#include "interchange/an2k_images.h"

#include <cmath>

#include "interchange/byte_order.h"

namespace interchange {

namespace {

int number(std::string_view text) {
    const long v = parse_decimal(text);
    return v < 0 ? 0 : static_cast<int>(v);
}

// Type-1 NSR "NN.NN" (pixels per millimetre) as pixels per inch.
int ppi_from_ppmm(std::string_view text) {
    if (text.size() != 5 || text[2] != '.') return 0;
    const long hundredths =
        parse_decimal(std::string(text.substr(0, 2)) + std::string(text.substr(3)));
    if (hundredths < 0) return 0;
    // One hundredth of a pixel per millimetre is 0.254 pixels per inch: "19.69" becomes 1969, then
    // 500.126, and rounds to 500.
    return static_cast<int>(std::lround(static_cast<double>(hundredths) * 0.254));
}

An2kImageInfo type14_info(std::size_t index, const An2kRecord& r) {
    An2kImageInfo info;
    info.record_index = index;
    info.type = 14;
    info.idc = number(field_item(r, 2));
    info.impression = number(field_item(r, 3));
    if (const An2kField* fgp = find_field(r, 13))
        for (const auto& sub : fgp->subfields)
            info.positions.push_back(sub.empty() ? 0 : number(sub[0]));
    info.width = number(field_item(r, 6));
    info.height = number(field_item(r, 7));
    info.bits_per_pixel = number(field_item(r, 12));
    const int slc = number(field_item(r, 8));
    const int thps = number(field_item(r, 9));
    // Unit 1 is already per inch and unit 2 per centimetre, so 197 with unit 2 gives 500.38 and
    // rounds to 500.
    info.ppi = slc == 1 ? thps : slc == 2 ? static_cast<int>(std::lround(thps * 2.54)) : 0;
    info.compression = std::string(field_item(r, 11));
    info.nfiq = number(field_item(r, 22, 0, 1));
    if (info.nfiq > 5) info.nfiq = 0;
    if (const An2kField* data = find_field(r, kDataField)) info.data = data->data;
    return info;
}

An2kImageInfo type4_info(std::size_t index, const An2kRecord& r, int native_ppi) {
    An2kImageInfo info;
    info.record_index = index;
    info.type = 4;
    const auto& b = r.binary;
    // A record shorter than the 18-byte header keeps the defaults, as the fixed offsets below
    // would run past its end.
    if (b.size() < 18) return info;
    info.idc = b[4];
    info.impression = b[5];
    for (int i = 6; i < 12; ++i)
        if (b[static_cast<std::size_t>(i)] != 255)
            info.positions.push_back(b[static_cast<std::size_t>(i)]);
    // Code 1 refers to the Type-1 resolution; 500 applies for other codes or when that text did
    // not parse.
    info.ppi = b[12] == 1 && native_ppi > 0 ? native_ppi : 500;
    info.width = static_cast<int>(get_be(b, 13, 2));
    info.height = static_cast<int>(get_be(b, 15, 2));
    info.compression = b[17] == 0 ? "NONE" : b[17] == 1 ? "WSQ20" : "code " + std::to_string(b[17]);
    info.data = std::span<const std::uint8_t>(b).subspan(18);
    return info;
}

}  // namespace

std::vector<An2kImageInfo> image_records(const An2kTransaction& transaction) {
    std::vector<An2kImageInfo> out;
    if (transaction.records.empty()) return out;
    const int native_ppi = ppi_from_ppmm(field_item(transaction.records[0], 11));
    for (std::size_t i = 1; i < transaction.records.size(); ++i) {
        const An2kRecord& r = transaction.records[i];
        if (r.type == 14) out.push_back(type14_info(i, r));
        if (r.type == 4) out.push_back(type4_info(i, r, native_ppi));
    }
    return out;
}

}  // namespace interchange
