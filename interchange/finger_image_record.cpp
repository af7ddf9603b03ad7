/*
 * Encodes and parses finger image records, laid out as a 32-byte general header followed by one
 * block per image. A caller fills a record, by hand or through the single-image builder, and
 * passes it to the writer, which finishes its checks before it appends a byte. The reader walks
 * the blocks by their own length fields and holds them against the length and image count of the
 * header. Both directions apply the same tests to raw and WSQ data without decoding it, and
 * neither keeps state between calls.
 */
#include "interchange/finger_image_record.h"

#include <cstring>
#include <string>

#include "interchange/byte_order.h"
#include "interchange/finger_codes.h"

namespace interchange {

namespace {

// The closing zero belongs to the four stored bytes, so both tags are copied and compared by
// length, not as C strings.
constexpr std::uint8_t kMagic[4] = {'F', 'I', 'R', 0};
constexpr std::uint8_t kVersion[4] = {'0', '1', '0', 0};
constexpr std::size_t kGeneralHeader = 32;
constexpr std::size_t kImageHeader = 14;
constexpr std::uint64_t kMaxLength = (std::uint64_t{1} << 48) - 1;

bool wsq_start(std::span<const std::uint8_t> d) {
    return d.size() >= 2 && d[0] == 0xFF && d[1] == 0xA0;
}

// Widening before multiplying keeps the product exact: 65535 x 65535 x 16 bits does not fit a
// 32-bit int. 600 x 600 at 8 bits gives 360000 bytes.
std::uint64_t raw_size(int width, int height, int depth) {
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
           static_cast<std::uint64_t>(depth) / 8;
}

std::string at_image(std::size_t i) {
    return "finger image record image " + std::to_string(i + 1);
}

}  // namespace

// Checks nothing itself; a value that does not fit is refused when the record is written. Depth,
// acquisition level and view numbering keep their struct defaults, so the result is 8 bits deep
// and holds view 1 of 1.
FingerImageRecord single_finger_image_record(int position, int impression, int width, int height,
                                             int ppi, int compression,
                                             std::vector<std::uint8_t> data, int nfiq) {
    FingerImageRecord r;
    r.scan_x_resolution = r.scan_y_resolution = ppi;
    r.image_x_resolution = r.image_y_resolution = ppi;
    r.compression = compression;
    FingerImageBlock b;
    b.position = position;
    b.impression = impression;
    b.width = width;
    b.height = height;
    b.quality = image_record_quality(nfiq);
    b.data = std::move(data);
    r.images.push_back(std::move(b));
    return r;
}

Result write_finger_image_record(const FingerImageRecord& r, std::vector<std::uint8_t>& out) {
    // Cleared before the checks, which all precede the first append, so a refused record leaves no
    // partial bytes.
    out.clear();
    auto bad = [](std::string what) { return failure(kBadArgument, std::move(what)); };
    // put_be keeps just the low bytes, so without this test 70000 would be stored as 4464.
    auto u16 = [](int v) { return v >= 0 && v <= 0xFFFF; };
    if (!u16(r.capture_device) || !u16(r.acquisition_level) || !u16(r.scan_x_resolution) ||
        !u16(r.scan_y_resolution) || !u16(r.image_x_resolution) || !u16(r.image_y_resolution))
        return bad("a header value outside 0..65535");
    if (r.scale_units != kPixelsPerInch && r.scale_units != kPixelsPerCentimetre)
        return bad("scale units are neither 1 (ppi) nor 2 (ppcm)");
    if (r.depth < 1 || r.depth > 16) return bad("pixel depth outside 1..16");
    if (r.compression < 0 || r.compression > 255) return bad("compression code outside 0..255");
    if (r.images.empty() || r.images.size() > 255) return bad("a record holds 1..255 images");
    // Adds up the exact record size while checking; images of 5 and 4 bytes give 32 + 19 + 18 =
    // 69.
    std::uint64_t length = kGeneralHeader;
    for (std::size_t i = 0; i < r.images.size(); ++i) {
        const FingerImageBlock& b = r.images[i];
        const std::string at = at_image(i);
        if (b.position < 0 || b.position > 255 || b.view_count < 0 || b.view_count > 255 ||
            b.view_number < 0 || b.view_number > 255 || b.impression < 0 || b.impression > 255)
            return bad(at + ": a code outside 0..255");
        if (b.quality < 0 || b.quality > 255) return bad(at + ": quality outside one byte");
        if (b.width < 1 || b.width > 0xFFFF || b.height < 1 || b.height > 0xFFFF)
            return bad(at + ": size outside 1..65535");
        // Only uncompressed and WSQ data is compared with the header; under any other compression
        // code the bytes are written as given.
        if (r.compression == kFirUncompressed &&
            b.data.size() != raw_size(b.width, b.height, r.depth))
            return bad(at + ": raw image holds " + std::to_string(b.data.size()) + " bytes, not " +
                       std::to_string(raw_size(b.width, b.height, r.depth)));
        if (r.compression == kFirWsq && !wsq_start(b.data))
            return bad(at + ": WSQ image does not start with FF A0");
        if (b.data.size() + kImageHeader > 0xFFFFFFFFu) return bad(at + ": image too large");
        length += kImageHeader + b.data.size();
    }
    if (length > kMaxLength) return bad("record longer than 2^48 - 1 bytes");
    out.reserve(static_cast<std::size_t>(length));
    out.insert(out.end(), kMagic, kMagic + 4);
    out.insert(out.end(), kVersion, kVersion + 4);
    // Counts the whole record, general header included, since the reader compares it with the
    // number of bytes it was given.
    put_be(out, length, 6);
    put_be(out, static_cast<std::uint64_t>(r.capture_device), 2);
    put_be(out, static_cast<std::uint64_t>(r.acquisition_level), 2);
    // The one-byte casts from here on lose nothing, because the checks above keep each of these
    // values within 0..255.
    out.push_back(static_cast<std::uint8_t>(r.images.size()));
    out.push_back(static_cast<std::uint8_t>(r.scale_units));
    put_be(out, static_cast<std::uint64_t>(r.scan_x_resolution), 2);
    put_be(out, static_cast<std::uint64_t>(r.scan_y_resolution), 2);
    put_be(out, static_cast<std::uint64_t>(r.image_x_resolution), 2);
    put_be(out, static_cast<std::uint64_t>(r.image_y_resolution), 2);
    out.push_back(static_cast<std::uint8_t>(r.depth));
    out.push_back(static_cast<std::uint8_t>(r.compression));
    // Fills the header from 30 bytes to 32; the reader skips these two, so other values there do
    // not survive a read and rewrite.
    put_be(out, 0, 2);
    for (const FingerImageBlock& b : r.images) {
        put_be(out, kImageHeader + b.data.size(), 4);
        out.push_back(static_cast<std::uint8_t>(b.position));
        out.push_back(static_cast<std::uint8_t>(b.view_count));
        out.push_back(static_cast<std::uint8_t>(b.view_number));
        out.push_back(static_cast<std::uint8_t>(b.quality));
        out.push_back(static_cast<std::uint8_t>(b.impression));
        put_be(out, static_cast<std::uint64_t>(b.width), 2);
        put_be(out, static_cast<std::uint64_t>(b.height), 2);
        out.push_back(0);
        out.insert(out.end(), b.data.begin(), b.data.end());
    }
    return {};
}

ReadResult read_finger_image_record(std::span<const std::uint8_t> b, FingerImageRecord& out) {
    // Reset before parsing, so an error cannot leave the previous record's images behind. The
    // input span must therefore not view data that out owns.
    out = {};
    out.images.clear();
    ReadResult result;
    // Sets the code on the shared result, so warnings gathered before the error are returned with
    // it.
    auto fail = [&](int code, std::string message) {
        result.code = code;
        result.message = std::move(message);
        return result;
    };
    // Guards the fixed offsets read below, up to byte 29, since get_be has no bounds check.
    if (b.size() < kGeneralHeader)
        return fail(kMalformed, "finger image record of " + std::to_string(b.size()) +
                                    " bytes is shorter than its 32-byte header");
    if (std::memcmp(b.data(), kMagic, 4) != 0)
        return fail(kMalformed, "finger image record does not start with \"FIR\\0\"");
    if (std::memcmp(b.data() + 4, kVersion, 4) != 0)
        result.warnings.push_back("finger image record version is not \"010\"");
    const std::uint64_t length = get_be(b, 8, 6);
    // Equality here lets the block loop use b.size() as the end of the record.
    if (length != b.size())
        return fail(kMalformed, "finger image record: length field says " + std::to_string(length) +
                                    " bytes, the record has " + std::to_string(b.size()));
    FingerImageRecord r;
    r.capture_device = static_cast<int>(get_be(b, 14, 2));
    r.acquisition_level = static_cast<int>(get_be(b, 16, 2));
    const std::size_t count = b[18];
    r.scale_units = b[19];
    r.scan_x_resolution = static_cast<int>(get_be(b, 20, 2));
    r.scan_y_resolution = static_cast<int>(get_be(b, 22, 2));
    r.image_x_resolution = static_cast<int>(get_be(b, 24, 2));
    r.image_y_resolution = static_cast<int>(get_be(b, 26, 2));
    r.depth = b[28];
    r.compression = b[29];
    if (r.scale_units != kPixelsPerInch && r.scale_units != kPixelsPerCentimetre)
        return fail(kInvalidValue, "finger image record: scale units " +
                                       std::to_string(r.scale_units) +
                                       " are neither 1 (ppi) nor 2 (ppcm)");
    if (count == 0) return fail(kInvalidValue, "finger image record holds no image");
    if (r.depth < 1 || r.depth > 16)
        return fail(kInvalidValue, "finger image record: pixel depth " + std::to_string(r.depth) +
                                       " is not 1..16");
    std::size_t p = kGeneralHeader;
    // Runs until the bytes end, not until the count is reached: surplus blocks are caught inside
    // the loop and missing ones after it.
    while (p < b.size()) {
        const std::string at = at_image(r.images.size());
        if (r.images.size() == count)
            return fail(kMalformed, "finger image record: " + std::to_string(b.size() - p) +
                                        " bytes after the " + std::to_string(count) +
                                        " images its header counts");
        if (b.size() - p < kImageHeader) return fail(kMalformed, at + ": header cut short");
        const std::uint64_t block = get_be(b, p, 4);
        // The lower bound keeps the subtraction for the data size from wrapping and makes p
        // advance on each pass; the upper bound keeps p from passing the end.
        if (block < kImageHeader || block > b.size() - p)
            return fail(kMalformed, at + ": block length " + std::to_string(block) +
                                        " does not fit the " + std::to_string(b.size() - p) +
                                        " bytes left");
        FingerImageBlock f;
        f.position = b[p + 4];
        f.view_count = b[p + 5];
        f.view_number = b[p + 6];
        f.quality = b[p + 7];
        f.impression = b[p + 8];
        f.width = static_cast<int>(get_be(b, p + 9, 2));
        f.height = static_cast<int>(get_be(b, p + 11, 2));
        if (f.width == 0 || f.height == 0) return fail(kInvalidValue, at + ": image size is zero");
        const auto data =
            b.subspan(p + kImageHeader, static_cast<std::size_t>(block) - kImageHeader);
        if (r.compression == kFirUncompressed &&
            data.size() != raw_size(f.width, f.height, r.depth))
            return fail(kInvalidValue, at + ": raw image holds " + std::to_string(data.size()) +
                                           " bytes, " + std::to_string(f.width) + " x " +
                                           std::to_string(f.height) + " x " +
                                           std::to_string(r.depth) + " bits need " +
                                           std::to_string(raw_size(f.width, f.height, r.depth)));
        if (r.compression == kFirWsq && !wsq_start(data))
            return fail(kInvalidValue, at + ": WSQ image does not start with FF A0");
        // Only a warning, and the value is kept; the writer accepts any quality from 0 to 255, so
        // such a record can be written again.
        if (f.quality > 100 && f.quality != 254)
            result.warnings.push_back(at + ": quality above 100");
        // A view count of 0 makes any view number draw this warning.
        if (f.view_number == 0 || f.view_number > f.view_count)
            result.warnings.push_back(at + ": view number outside 1..count of views");
        f.data.assign(data.begin(), data.end());
        r.images.push_back(std::move(f));
        p += static_cast<std::size_t>(block);
    }
    if (r.images.size() != count)
        return fail(kMalformed, "finger image record: header counts " + std::to_string(count) +
                                    " images, the record holds " + std::to_string(r.images.size()));
    out = std::move(r);
    return result;
}

}  // namespace interchange
