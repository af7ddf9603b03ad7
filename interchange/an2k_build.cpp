/*
 * Turns a header and a list of finger images into an ANSI/NIST transaction, first as records in
 * memory and then as bytes. Each image is checked against its description before its record is
 * built, and the first failure stops the build and is passed up as a Result. Field order matters:
 * the builders append fields in ascending number and nothing here sorts them afterwards. The
 * byte-producing entry point also parses its own output before reporting success.
 */
#include "interchange/an2k_build.h"

#include <cstdio>

#include "interchange/an2k_reader.h"
#include "interchange/an2k_writer.h"
#include "interchange/byte_order.h"
#include "interchange/finger_codes.h"

namespace interchange {

namespace {

constexpr int kMaxImageRecords = 99;  // IDCs are 0..99 and Type-2 takes 0
constexpr std::size_t kMaxComment = 126;

std::string two_digits(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", v);
    return text;
}

// Looks at the first two bytes only, the marker that opens a WSQ stream; the rest of the stream is
// not examined.
bool wsq_start(const std::vector<std::uint8_t>& data) {
    return data.size() >= 2 && data[0] == 0xFF && data[1] == 0xA0;
}

// The size range is tested first, so the casts in the raw check see positive numbers. Both sides
// are widened before multiplying because 99999 x 99999 is about ten thousand million, too large
// for a 32-bit int.
Result check_image(const An2kImage& image, int min_side, int max_side) {
    if (image.width < min_side || image.width > max_side || image.height < min_side ||
        image.height > max_side)
        return failure(kBadArgument, "image size " + std::to_string(image.width) + " x " +
                                         std::to_string(image.height) + " is outside " +
                                         std::to_string(min_side) + ".." +
                                         std::to_string(max_side));
    if (image.compression == ImageCompression::None &&
        image.data.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return failure(kBadArgument, "raw image holds " + std::to_string(image.data.size()) +
                                         " bytes, not width x height");
    if (image.compression == ImageCompression::Wsq && !wsq_start(image.data))
        return failure(kBadArgument, "WSQ image does not start with FF A0");
    // The transmitted resolution must be present, while a scan resolution of 0 is accepted because
    // it means that the image was not resampled.
    if (image.ppi < 1 || image.ppi > 99999 || image.scan_ppi < 0 || image.scan_ppi > 99999)
        return failure(kBadArgument, "resolution outside 1..99999 ppi");
    return {};
}

}  // namespace

// Local and UTC times come from the same t, so DAT and GMT describe one moment yet may name
// different days: 23:30 local, five hours behind UTC, is 04:30 of the next day in GMT. Date and
// GMT are overwritten on every call; a control number the caller has set is kept.
void set_creation_time(TransactionHeader& header, std::time_t t) {
    std::tm local{};
    std::tm utc{};
    localtime_r(&t, &local);
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    header.date = text;
    std::strftime(text, sizeof text, "%Y%m%d%H%M%SZ", &utc);
    header.gmt = text;
    if (header.control_number.empty()) {
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
        header.control_number = text;
    }
}

// Copies the header as it stands, without validating it. Optional fields are left out altogether
// when unset, not written empty.
An2kRecord make_type1(const TransactionHeader& h) {
    An2kRecord r;
    r.type = 1;
    r.fields.push_back(text_field(2, h.version));
    // 1.003 CNT is computed by the writer from the record list.
    r.fields.push_back(text_field(4, h.type_of_transaction));
    r.fields.push_back(text_field(5, h.date));
    if (h.priority > 0) r.fields.push_back(text_field(6, std::to_string(h.priority)));
    r.fields.push_back(text_field(7, h.destination_agency));
    r.fields.push_back(text_field(8, h.originating_agency));
    r.fields.push_back(text_field(9, h.control_number));
    r.fields.push_back(text_field(11, h.native_resolution));
    r.fields.push_back(text_field(12, h.transmitting_resolution));
    if (!h.domain.empty()) r.fields.push_back(text_field(13, h.domain));
    if (!h.gmt.empty()) r.fields.push_back(text_field(14, h.gmt));
    return r;
}

An2kRecord make_type2() {
    An2kRecord r;
    r.type = 2;
    // Field 2 is the IDC; 00 is kept for this record, which is why images start at 1.
    r.fields.push_back(text_field(2, "00"));
    return r;
}

// All checks come before out is touched, so a refused image leaves the caller's record unchanged.
Result make_type14(const TransactionHeader& h, const An2kImage& image, int idc, An2kRecord& out) {
    if (Result r = check_image(image, 10, 99999); !r.ok()) return r;
    if (idc < 1 || idc > 99) return failure(kBadArgument, "IDC outside 1..99");
    if (image.position < 0 || image.position > 99 || image.impression < 0 || image.impression > 29)
        return failure(kBadArgument, "finger position or impression code out of range");
    // The length is counted in bytes, so a UTF-8 character outside ASCII uses up more than one of
    // the 126.
    if (image.comment.size() > kMaxComment)
        return failure(kBadArgument, "comment longer than 126 characters");
    out = {};
    out.type = 14;
    auto add = [&](int number, std::string value) {
        out.fields.push_back(text_field(number, std::move(value)));
    };
    add(2, two_digits(idc));
    add(3, std::to_string(image.impression));
    add(4, image.source_agency.empty() ? h.originating_agency : image.source_agency);
    add(5, image.capture_date.empty() ? h.date : image.capture_date);
    add(6, std::to_string(image.width));
    add(7, std::to_string(image.height));
    add(8, "1");  // pixels per inch: the scanner's exact value, no rounding to centimetres
    // One ppi value serves both directions; pixels are taken as square.
    add(9, std::to_string(image.ppi));
    add(10, std::to_string(image.ppi));
    add(11, image.compression == ImageCompression::Wsq ? "WSQ20" : "NONE");
    add(12, "8");
    add(13, std::to_string(image.position));
    if (image.scan_ppi > 0) {
        add(16, std::to_string(image.scan_ppi));
        add(17, std::to_string(image.scan_ppi));
    }
    if (!image.comment.empty()) add(20, image.comment);
    // Finger position and quality go in as two items of one field: position 2 with no grade
    // computed gives 2 and 254.
    out.fields.push_back(
        items_field(22, {std::to_string(image.position), std::to_string(nqm_value(image.nfiq))}));
    if (!h.monitoring_mode.empty()) add(30, h.monitoring_mode);
    // The pixel data must stay the last field, since DATA has the highest number in the record.
    out.fields.push_back(data_field(image.data));
    return {};
}

// Builds the fixed binary layout by hand, so the order of the pushes is the format. The narrow
// limits keep each value within its one or two bytes.
Result make_type4(const An2kImage& image, int idc, An2kRecord& out) {
    if (Result r = check_image(image, 1, 65535); !r.ok()) return r;
    if (idc < 1 || idc > 99) return failure(kBadArgument, "IDC outside 1..99");
    if (image.impression < 0 || image.impression > 3)
        return failure(kBadArgument, "Type-4 takes impression types 0..3 only");
    if (image.position < 0 || image.position > 14)
        return failure(kBadArgument, "Type-4 takes finger positions 0..14 only");
    // The 500 ppi class: receivers take a Type-4 image's resolution from NTR (19.69).
    if (image.ppi < 490 || image.ppi > 510)
        return failure(kBadArgument, "Type-4 takes 500 ppi images only");
    out = {};
    out.type = 4;
    auto& b = out.binary;
    // 18 is the size of everything before the pixels: 4 for LEN, 1 each for IDC and impression, 6
    // for positions, 1 for ISR, 2 + 2 for the sides and 1 for compression.
    put_be(b, 18 + image.data.size(), 4);  // LEN, rewritten by the writer anyway
    b.push_back(static_cast<std::uint8_t>(idc));
    b.push_back(static_cast<std::uint8_t>(image.impression));
    b.push_back(static_cast<std::uint8_t>(image.position));
    for (int i = 0; i < 5; ++i) b.push_back(255);  // unused finger position bytes
    b.push_back(0);                                // ISR: the minimum (500 ppi) resolution
    // The sides are stored big-endian in two bytes, 600 as 02 58, hence the 65535 limit given to
    // check_image.
    put_be(b, static_cast<std::uint64_t>(image.width), 2);
    put_be(b, static_cast<std::uint64_t>(image.height), 2);
    b.push_back(image.compression == ImageCompression::Wsq ? 1 : 0);
    b.insert(b.end(), image.data.begin(), image.data.end());
    return {};
}

Result build_transaction(const TransactionHeader& header, const std::vector<An2kImage>& images,
                         ImageRecordKind kind, An2kTransaction& out) {
    out = {};
    if (images.size() > kMaxImageRecords)
        return failure(kBadArgument, "more than 99 images for one transaction");
    // The comparison is on text, so an equal number written differently, such as "19.690", is
    // refused too.
    if (kind == ImageRecordKind::Type4 && header.transmitting_resolution != "19.69")
        return failure(kBadArgument, "Type-4 images need the transmitting resolution 19.69");
    out.records.push_back(make_type1(header));
    out.records.push_back(make_type2());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int idc = static_cast<int>(i) + 1;
        An2kRecord record;
        Result r = kind == ImageRecordKind::Type4 ? make_type4(images[i], idc, record)
                                                  : make_type14(header, images[i], idc, record);
        if (!r.ok()) {
            // Records already built are dropped, so a failed build leaves an empty transaction.
            // The message gains the image's number, counted from 1 like its IDC.
            out = {};
            return failure(r.code, "image " + std::to_string(idc) + ": " + r.message);
        }
        out.records.push_back(std::move(record));
    }
    return {};
}

// Emptying out first means that a failed build returns no stale bytes from an earlier call.
Result write_image_transaction(const TransactionHeader& header,
                               const std::vector<An2kImage>& images, ImageRecordKind kind,
                               std::vector<std::uint8_t>& out) {
    out.clear();
    An2kTransaction transaction;
    if (Result r = build_transaction(header, images, kind, transaction); !r.ok()) return r;
    if (Result r = write_transaction(transaction, out); !r.ok()) return r;
    An2kTransaction check;
    // This proves that the bytes can be parsed; the parsed records are not compared with the ones
    // that went in.
    const An2kReadResult read = read_transaction(out, check);
    if (!read.ok()) {
        out.clear();
        return failure(kBadArgument, "the transaction does not read back: " + read.message);
    }
    return {};
}

}  // namespace interchange
