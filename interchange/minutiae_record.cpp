/*
 * Encodes minutiae records to bytes, parses them back and converts between the two formats. The
 * writer checks the whole record and sums its size before it emits a byte, because the length
 * field comes ahead of the views. The reader moves one offset through the bytes, checks that
 * enough bytes are left before each part, and hands over its result only at the end. Both use the
 * same size constants and bit layout, so a layout change has to be made in both. A caller who does
 * not know the format can ask detect_minutiae_format first and pass the answer to the reader.
 */
#include "interchange/minutiae_record.h"

#include <cstring>
#include <string>

#include "interchange/byte_order.h"

namespace interchange {

namespace {

constexpr std::uint8_t kMagic[4] = {'F', 'M', 'R', 0};
constexpr std::uint8_t kVersion[4] = {' ', '2', '0', 0};
constexpr std::size_t kIsoHeader = 24;
constexpr std::size_t kAnsiHeader = 26;
// The long header is the short one plus the 4-byte length that follows the two zero bytes: 26 + 4
// = 30.
constexpr std::size_t kAnsiLongHeader = 30;
// Leaves out the 2-byte extended data length, which sits after the minutiae; view_size and the
// reader's bounds checks add that 2 themselves.
constexpr std::size_t kViewHeader = 4;
constexpr std::size_t kMinutiaSize = 6;
constexpr std::size_t kShortLengthMax = 0xFFFF;
// Serves as the writer's upper bound and as the reader's mask for the low 14 bits, so it must keep
// all its low bits set.
constexpr int kMaxCoordinate = 0x3FFF;  // 14 bits

bool is_ansi(MinutiaeFormat f) {
    return f == MinutiaeFormat::Ansi378_2004;
}
int angle_limit(MinutiaeFormat f) {
    return is_ansi(f) ? 179 : 255;
}

// The lone 2 is the extended data length field, present even when the block is empty. Three
// minutiae and 8 extended bytes give 4 + 18 + 2 + 8 = 32.
std::size_t view_size(const MinutiaeView& v) {
    return kViewHeader + kMinutiaSize * v.minutiae.size() + 2 + v.extended_data.size();
}

// Whether the areas of an extended data block fill it exactly when each area length counts
// (or does not count) the area's own 4 header bytes.
bool areas_fill(std::span<const std::uint8_t> block, bool length_includes_header) {
    // An empty block skips the loop and counts as filled, so a view without extended data raises
    // no warning.
    std::size_t p = 0;
    while (p < block.size()) {
        if (block.size() - p < 4) return false;
        const std::size_t length = get_be(block, p + 2, 2);
        const std::size_t whole = length_includes_header ? length : length + 4;
        // The lower bound also guarantees progress: a length of 0 read as including the header
        // would otherwise leave p where it is and loop forever. For the 5 bytes 00 02 00 01 07,
        // the length 1 fails here when it includes the header, but gives 1 + 4 = 5 and fills the
        // block when it does not.
        if (whole < 4 || whole > block.size() - p) return false;
        p += whole;
    }
    return true;
}

// Views are numbered from 1 in messages, although v is a zero-based index.
std::string at_view(std::size_t v) {
    return "view " + std::to_string(v + 1);
}

}  // namespace

// Adding half the divisor before the integer division rounds to nearest: 104 gives (18720 + 128) /
// 256 = 73. ANSI steps are coarser, so neighbours can merge: 254 and 255 both become 179.
int ansi_angle_from_iso(int iso) {
    return ((iso * 180 + 128) / 256) % 180;
}
// ISO steps are finer, so an ANSI angle survives the trip to ISO and back: 45 gives (11520 + 90) /
// 180 = 64, and 64 gives 45 again.
int iso_angle_from_ansi(int ansi) {
    return ((ansi * 256 + 90) / 180) % 256;
}

double angle_degrees(MinutiaeFormat format, int angle) {
    return is_ansi(format) ? angle * 2.0 : angle * 360.0 / 256.0;
}

MinutiaeRecord convert_minutiae_record(const MinutiaeRecord& record, MinutiaeFormat to,
                                       std::uint32_t cbeff_product) {
    MinutiaeRecord out = record;
    out.format = to;
    // This is set before the same-format return below, so converting ANSI to ANSI also replaces
    // the product identifier with the argument, which defaults to 0.
    out.cbeff_product = is_ansi(to) ? cbeff_product : 0;
    out.ansi_long_form = is_ansi(to) && record.ansi_long_form;
    // Angles already in the target unit must not be scaled again. Past this line the source is the
    // other format, which is why the loop can pick the direction from the target alone.
    if (to == record.format) return out;
    for (MinutiaeView& view : out.views)
        for (RecordMinutia& m : view.minutiae)
            m.angle = is_ansi(to) ? ansi_angle_from_iso(m.angle) : iso_angle_from_ansi(m.angle);
    return out;
}

Result write_minutiae_record(const MinutiaeRecord& r, std::vector<std::uint8_t>& out) {
    // Clearing first, and returning each error before the first byte is appended, is what leaves
    // out empty on failure.
    out.clear();
    auto bad = [&](std::string what) { return failure(kBadArgument, std::move(what)); };
    if (r.width < 1 || r.width > 0xFFFF || r.height < 1 || r.height > 0xFFFF)
        return bad("image size outside 1..65535");
    if (r.x_resolution < 1 || r.x_resolution > 0xFFFF || r.y_resolution < 1 ||
        r.y_resolution > 0xFFFF)
        return bad("resolution outside 1..65535 pixels per centimetre");
    if (r.capture_equipment < 0 || r.capture_equipment > 0xFFFF)
        return bad("capture equipment outside 16 bits");
    // The view count is stored in a single byte; a record with no views is accepted.
    if (r.views.size() > 255) return bad("more than 255 finger views");
    std::size_t length = 0;
    for (std::size_t v = 0; v < r.views.size(); ++v) {
        const MinutiaeView& view = r.views[v];
        if (view.position < 0 || view.position > 10)
            return bad(at_view(v) + ": finger position outside 0..10");
        // Each of these two values gets half of one byte, so 15 is the most that fits.
        if (view.view_number < 0 || view.view_number > 15 || view.impression < 0 ||
            view.impression > 15)
            return bad(at_view(v) + ": view number or impression type outside 0..15");
        if (view.quality < 0 || view.quality > 100)
            return bad(at_view(v) + ": quality outside 0..100");
        if (view.minutiae.size() > 255) return bad(at_view(v) + ": more than 255 minutiae");
        if (view.extended_data.size() > 0xFFFF)
            return bad(at_view(v) + ": extended data over 65535 bytes");
        for (std::size_t i = 0; i < view.minutiae.size(); ++i) {
            const RecordMinutia& m = view.minutiae[i];
            const std::string at = at_view(v) + " minutia " + std::to_string(i + 1);
            if (m.type < 0 || m.type > 2) return bad(at + ": type outside 0..2");
            // The bound is the field width, not the image size, so a position outside the image is
            // still written; the reader warns about it.
            if (m.x < 0 || m.x > kMaxCoordinate || m.y < 0 || m.y > kMaxCoordinate)
                return bad(at + ": position outside 0..16383");
            if (m.angle < 0 || m.angle > angle_limit(r.format))
                return bad(at + ": angle outside 0.." + std::to_string(angle_limit(r.format)));
            if (m.quality < 0 || m.quality > 100) return bad(at + ": quality outside 0..100");
        }
        length += view_size(view);
    }
    const bool ansi = is_ansi(r.format);
    // The limit applies to the whole record, header included: 65509 bytes of views plus 26 make
    // 65535 and still fit the short form, while one byte more forces the long one.
    const bool long_form = ansi && (r.ansi_long_form || length + kAnsiHeader > kShortLengthMax);
    length += ansi ? (long_form ? kAnsiLongHeader : kAnsiHeader) : kIsoHeader;
    if (length > 0xFFFFFFFFu) return bad("record longer than 2^32 - 1 bytes");

    out.reserve(length);
    out.insert(out.end(), kMagic, kMagic + 4);
    out.insert(out.end(), kVersion, kVersion + 4);
    if (!ansi) {
        put_be(out, length, 4);
    } else if (long_form) {
        // A zero short length cannot belong to a real record, so the reader takes it as the sign
        // that a 4-byte length follows.
        put_be(out, 0, 2);
        put_be(out, length, 4);
    } else {
        put_be(out, length, 2);
    }
    if (ansi) put_be(out, r.cbeff_product, 4);
    put_be(out, static_cast<std::uint64_t>(r.capture_equipment), 2);
    put_be(out, static_cast<std::uint64_t>(r.width), 2);
    put_be(out, static_cast<std::uint64_t>(r.height), 2);
    put_be(out, static_cast<std::uint64_t>(r.x_resolution), 2);
    put_be(out, static_cast<std::uint64_t>(r.y_resolution), 2);
    out.push_back(static_cast<std::uint8_t>(r.views.size()));
    // Reserved byte; the reader warns when it is not 0.
    out.push_back(0);
    for (const MinutiaeView& view : r.views) {
        out.push_back(static_cast<std::uint8_t>(view.position));
        // View number in the high four bits, impression in the low four: view 1 with impression 1
        // gives 0x11.
        out.push_back(static_cast<std::uint8_t>((view.view_number << 4) | view.impression));
        out.push_back(static_cast<std::uint8_t>(view.quality));
        out.push_back(static_cast<std::uint8_t>(view.minutiae.size()));
        for (const RecordMinutia& m : view.minutiae) {
            // The type takes the top two bits above the 14-bit x: type 2 at x 599 gives 0x8000 |
            // 0x0257 = 0x8257. The range checks above keep the two from overlapping.
            put_be(out, static_cast<std::uint64_t>((m.type << 14) | m.x), 2);
            put_be(out, static_cast<std::uint64_t>(m.y), 2);
            out.push_back(static_cast<std::uint8_t>(m.angle));
            out.push_back(static_cast<std::uint8_t>(m.quality));
        }
        put_be(out, view.extended_data.size(), 2);
        out.insert(out.end(), view.extended_data.begin(), view.extended_data.end());
    }
    return {};
}

ReadResult read_minutiae_record(std::span<const std::uint8_t> b, MinutiaeFormat format,
                                MinutiaeRecord& out) {
    out = {};
    out.format = format;
    ReadResult result;
    // Parsing fills this local record, so an error partway through never exposes a half-read one;
    // out stays at its reset state.
    MinutiaeRecord r;
    r.format = format;
    // Returns a copy of result, so warnings gathered before the error are returned with it.
    auto fail = [&](int code, std::string message) {
        result.code = code;
        result.message = std::move(message);
        return result;
    };
    const bool ansi = is_ansi(format);
    const char* name = ansi ? "ANSI 378 record" : "ISO 19794-2 record";
    const std::size_t min_header = ansi ? kAnsiHeader : kIsoHeader;
    // Must come before the comparisons below, which read the first 8 bytes unconditionally.
    if (b.size() < min_header)
        return fail(kMalformed, std::string(name) + " of " + std::to_string(b.size()) +
                                    " bytes is shorter than its " + std::to_string(min_header) +
                                    "-byte header");
    if (std::memcmp(b.data(), kMagic, 4) != 0)
        return fail(kMalformed, std::string(name) + " does not start with \"FMR\\0\"");
    if (std::memcmp(b.data() + 4, kVersion, 4) != 0)
        return fail(kUnsupportedVersion, std::string(name) + " has a version other than \" 20\"");
    // p ends up just past the length field: 12 for ISO, 10 for short ANSI, 14 for long ANSI. The
    // remaining header fields are read relative to it, which lets one block of code serve all
    // three headers.
    std::size_t p = 8;
    std::uint64_t length = 0;
    if (!ansi) {
        length = get_be(b, 8, 4);
        p = 12;
    } else {
        length = get_be(b, 8, 2);
        p = 10;
        if (length == 0) {
            // The first size check covered only 26 bytes, and the long form needs 4 more.
            if (b.size() < kAnsiLongHeader)
                return fail(kMalformed, std::string(name) + " of " + std::to_string(b.size()) +
                                            " bytes is shorter than its 30-byte long-form header");
            length = get_be(b, 10, 4);
            p = 14;
            r.ansi_long_form = true;
        }
    }
    // An exact match is required, so truncated and padded input both stop here, before any view is
    // parsed.
    if (length != b.size())
        return fail(kMalformed, std::string(name) + ": length field says " +
                                    std::to_string(length) + " bytes, the record has " +
                                    std::to_string(b.size()));
    if (ansi) {
        r.cbeff_product = static_cast<std::uint32_t>(get_be(b, p, 4));
        p += 4;
    }
    r.capture_equipment = static_cast<int>(get_be(b, p, 2));
    r.width = static_cast<int>(get_be(b, p + 2, 2));
    r.height = static_cast<int>(get_be(b, p + 4, 2));
    r.x_resolution = static_cast<int>(get_be(b, p + 6, 2));
    r.y_resolution = static_cast<int>(get_be(b, p + 8, 2));
    const std::size_t view_count = b[p + 10];
    if (b[p + 11] != 0) result.warnings.push_back("reserved header byte is not 0");
    p += 12;
    if (r.width == 0 || r.height == 0)
        return fail(kInvalidValue, std::string(name) + ": image size is zero");
    if (r.x_resolution == 0 || r.y_resolution == 0)
        return fail(kInvalidValue, std::string(name) + ": resolution is zero");

    for (std::size_t v = 0; v < view_count; ++v) {
        const std::string at = std::string(name) + " " + at_view(v);
        // Even a view without minutiae needs 6 bytes: its 4-byte header and the extended data
        // length. The subtraction cannot wrap, because p never passes b.size().
        if (b.size() - p < kViewHeader + 2)
            return fail(kMalformed, at + ": cut short in its header");
        MinutiaeView view;
        view.position = b[p];
        view.view_number = b[p + 1] >> 4;
        view.impression = b[p + 1] & 0x0F;
        view.quality = b[p + 2];
        const std::size_t count = b[p + 3];
        p += kViewHeader;
        if (view.position > 10)
            return fail(kInvalidValue, at + ": finger position " + std::to_string(view.position) +
                                           " is not 0..10");
        if (view.quality > 100)
            return fail(kInvalidValue,
                        at + ": finger quality " + std::to_string(view.quality) + " is above 100");
        // Including the 2 bytes of the extended data length here is what makes its read after the
        // loop in bounds. A count of 9 needs 9 * 6 + 2 = 56 bytes.
        if (b.size() - p < kMinutiaSize * count + 2)
            return fail(kMalformed, at + ": " + std::to_string(count) + " minutiae need " +
                                        std::to_string(kMinutiaSize * count + 2) + " bytes, " +
                                        std::to_string(b.size() - p) + " are left");
        for (std::size_t i = 0; i < count; ++i, p += kMinutiaSize) {
            const std::string mat = at + " minutia " + std::to_string(i + 1);
            const int type_x = static_cast<int>(get_be(b, p, 2));
            const int raw_y = static_cast<int>(get_be(b, p + 2, 2));
            RecordMinutia m;
            // Undoes the writer's packing: 0x8257 >> 14 is 2, and the mask leaves x = 599.
            m.type = type_x >> 14;
            m.x = type_x & kMaxCoordinate;
            m.y = raw_y & kMaxCoordinate;
            m.angle = b[p + 4];
            m.quality = b[p + 5];
            if (m.type == 3) return fail(kInvalidValue, mat + ": type bits 11");
            if (ansi && m.angle > 179)
                return fail(kInvalidValue,
                            mat + ": angle " + std::to_string(m.angle) + " is above 179");
            if (m.quality > 100)
                return fail(kInvalidValue,
                            mat + ": quality " + std::to_string(m.quality) + " is above 100");
            if ((raw_y >> 14) != 0) result.warnings.push_back(mat + ": reserved bits of y are set");
            // Coordinates start at 0, so x equal to the width is already outside. This is a
            // warning because the values themselves are readable.
            if (m.x >= r.width || m.y >= r.height)
                result.warnings.push_back(mat + ": position outside the image");
            view.minutiae.push_back(m);
        }
        const std::size_t extended = get_be(b, p, 2);
        p += 2;
        // Comparing with the bytes left keeps the iterators built below inside b.
        if (b.size() - p < extended)
            return fail(kMalformed, at + ": extended data of " + std::to_string(extended) +
                                        " bytes runs past the end");
        view.extended_data.assign(b.begin() + static_cast<std::ptrdiff_t>(p),
                                  b.begin() + static_cast<std::ptrdiff_t>(p + extended));
        p += extended;
        // Either reading of the area length is accepted; the bytes are kept as they are.
        if (!areas_fill(view.extended_data, true) && !areas_fill(view.extended_data, false))
            result.warnings.push_back(at + ": extended data areas do not fill their block");
        r.views.push_back(std::move(view));
    }
    // Reached when the header's view count covers fewer bytes than the record holds, even though
    // the length field agreed.
    if (p != b.size())
        return fail(kMalformed, std::string(name) + ": " + std::to_string(b.size() - p) +
                                    " bytes after the last view");
    out = std::move(r);
    return result;
}

std::optional<MinutiaeFormat> detect_minutiae_format(std::span<const std::uint8_t> b) {
    // The size test keeps the 4-byte read at offset 8 in bounds. The version is not looked at, so
    // a record of another version can be detected here and then refused by the reader.
    if (b.size() < kIsoHeader || std::memcmp(b.data(), kMagic, 4) != 0) return std::nullopt;
    // No record can match both formats. An ISO length below 65536 starts with two zero bytes,
    // which rules out short ANSI, and read as long ANSI it lands in the upper half of the number,
    // far above the real size.
    if (get_be(b, 8, 4) == b.size()) return MinutiaeFormat::Iso19794_2_2005;
    if (b.size() >= kAnsiHeader && get_be(b, 8, 2) == b.size()) return MinutiaeFormat::Ansi378_2004;
    if (b.size() >= kAnsiLongHeader && get_be(b, 8, 2) == 0 && get_be(b, 10, 4) == b.size())
        return MinutiaeFormat::Ansi378_2004;
    return std::nullopt;
}

}  // namespace interchange
