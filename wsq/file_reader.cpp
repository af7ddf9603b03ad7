/*
 * Parses a complete file in one forward pass: tables, the frame header, then blocks with further
 * tables between them, up to the end-of-image marker. One Reader moves a single cursor over the
 * file and cuts each segment out as a cursor of its own, so that no segment parser can run into
 * the next segment. Tables replace earlier ones as they arrive, while the coefficients of all
 * blocks gather in one vector whose final size is fixed when the first block begins. The
 * resolution is looked up separately, in the comments collected on the way.
 */
#include "wsq/file_reader.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "wsq/block_decoder.h"
#include "wsq/byte_cursor.h"
#include "wsq/file_format.h"
#include "wsq/geometry.h"
#include "wsq/huffman.h"
#include "wsq/scaled_decimal.h"

namespace wsq {
namespace {

std::string hex_marker(std::uint16_t m) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(m));
    return text;
}

std::string marker_name(std::uint16_t m) {
    switch (m) {
        case kStartOfImage: return "start-of-image";
        case kEndOfImage: return "end-of-image";
        case kStartOfFrame: return "frame header";
        case kStartOfBlock: return "block header";
        case kTransformTable: return "transform table";
        case kQuantisationTable: return "quantisation table";
        case kHuffmanTables: return "Huffman table";
        case kRestartInterval: return "restart interval";
        case kComment: return "comment";
        default: return "unknown marker " + hex_marker(m);
    }
}

// Comments count as tables here because they may stand in the same places: before the frame header
// and before or between blocks.
bool is_table_marker(std::uint16_t m) {
    return m == kTransformTable || m == kQuantisationTable || m == kHuffmanTables || m == kComment;
}

struct Reader {
    ByteCursor in;
    ParsedFile& out;
    std::size_t max_pixels;

    // Both flags are tested once, at the first block; the tables may come before or after the
    // frame header.
    bool have_filters = false;
    bool have_quantisation = false;
    // An empty entry means that no table with this id has been read so far.
    std::array<std::optional<HuffmanTable>, kHuffmanTableIds> huffman;
    // The subbands with a nonzero bin width when the first block began, kept to detect a later
    // table that changes the set.
    std::array<bool, kSubbandCount> coded_at_first_block{};

    Status truncated(const std::string& what) {
        return failure(kTruncated, "file ends inside the " + what);
    }

    // Accepts any two bytes that start with 0xFF; whether the marker is allowed at this place is
    // for the caller to decide.
    Status marker(std::uint16_t& m) {
        if (!in.u16(m)) return failure(kTruncated, "file ends where a marker is expected");
        if ((m >> 8) != 0xFF) return failure(kMalformed, "expected a marker, found bytes " + hex_marker(m));
        return {};
    }

    // The segment after its marker: its length field, and a cursor over the rest of it.
    Status segment(std::uint16_t m, ByteCursor& body) {
        const std::string name = marker_name(m);
        std::uint16_t length = 0;
        if (!in.u16(length)) return truncated(name + " length");
        // The length counts its own two bytes, so 2 means an empty body. A smaller one would make
        // length - 2 negative and, once cast, a huge size.
        if (length < 2) return failure(kMalformed, name + ": length " + std::to_string(length) + " too small");
        if (in.remaining() < static_cast<std::size_t>(length - 2)) return truncated(name);
        body = ByteCursor{in.data + in.pos, static_cast<std::size_t>(length - 2), 0};
        // The main cursor skips the whole segment before its body is parsed, so bytes that a
        // parser leaves unread do no harm.
        in.pos += length - 2;
        return {};
    }

    // Once the length has matched, the parsers know that all their fields are present, which is
    // why they do not test the result of each read.
    Status fixed_segment(std::uint16_t m, int expected_length, ByteCursor& body) {
        Status s = segment(m, body);
        if (!s.ok()) return s;
        if (body.size + 2 != static_cast<std::size_t>(expected_length))
            return failure(kMalformed, marker_name(m) + ": length " + std::to_string(body.size + 2) +
                                           ", expected " + std::to_string(expected_length));
        return {};
    }

    Status transform_table() {
        ByteCursor b;
        Status s = fixed_segment(kTransformTable, kTransformTableLength, b);
        if (!s.ok()) return s;
        std::uint8_t first = 0, second = 0;
        b.u8(first);
        b.u8(second);
        if (first != kLowPassTaps || second != kHighPassTaps)
            return failure(kUnsupported, "transform table: filter lengths " + std::to_string(first) +
                                             "/" + std::to_string(second) + ", only 9/7 is supported");
        // The filters are symmetric, so the centre and one side are enough: 5 of 9 taps and 4 of
        // 7. With 6 bytes each and the two filter lengths that makes 2 + 9 * 6 = 56 bytes, the
        // segment length of 58 less its length field.
        std::array<float, 5> a0{};
        std::array<float, 4> a1{};
        // One coefficient is a sign byte, a decimal scale and a 32-bit value; any nonzero sign
        // byte negates.
        const auto tap = [&](float& v) {
            std::uint8_t sign = 0;
            ScaledDecimal d;
            b.u8(sign);
            b.u8(d.scale);
            b.u32(d.value);
            v = decode_scaled(d);
            if (sign != 0) v = -v;
        };
        for (float& v : a0) tap(v);
        for (float& v : a1) tap(v);
        out.filters = make_synthesis_filters(a0, a1);
        have_filters = true;
        return {};
    }

    Status quantisation_table() {
        ByteCursor b;
        Status s = fixed_segment(kQuantisationTable, kQuantisationTableLength, b);
        if (!s.ok()) return s;
        ScaledDecimal c;
        std::uint16_t v16 = 0;
        b.u8(c.scale);
        b.u16(v16);
        c.value = v16;
        // A scale of 2 with the value 44 gives 0.44.
        out.center = decode_scaled(c);
        // Each subband has a scale and a 16-bit value for q, then the same for z. A q of zero
        // means that the subband has no coefficients in the file.
        for (int k = 0; k < kSubbandCount; ++k) {
            ScaledDecimal q, z;
            b.u8(q.scale);
            b.u16(v16);
            q.value = v16;
            b.u8(z.scale);
            b.u16(v16);
            z.value = v16;
            out.widths.q[k] = decode_scaled(q);
            out.widths.z[k] = decode_scaled(z);
        }
        // Subbands 60..63 are never coded, whatever the table says.
        for (int k = kCodedSubbands; k < kSubbandCount; ++k) out.widths.q[k] = out.widths.z[k] = 0.0f;
        have_quantisation = true;
        return {};
    }

    // One or more tables; the first may redefine an id, later ones in the same segment may not
    // (the reference decoder's rule).
    Status huffman_tables() {
        ByteCursor b;
        Status s = segment(kHuffmanTables, b);
        if (!s.ok()) return s;
        bool first = true;
        // The loop below would otherwise accept a segment that defines nothing.
        if (b.remaining() == 0) return failure(kMalformed, "Huffman table segment is empty");
        while (b.remaining() > 0) {
            std::uint8_t id = 0;
            b.u8(id);
            if (id >= kHuffmanTableIds)
                return failure(kMalformed, "Huffman table id " + std::to_string(id) + " out of range 0..7");
            // Tables from earlier segments count too. If table 1 is already known, a segment
            // holding tables 0 and 1 fails, while a segment holding table 1 alone replaces it.
            if (!first && huffman[id])
                return failure(kMalformed, "Huffman table id " + std::to_string(id) + " defined twice");
            HuffmanTable t;
            if (b.remaining() < kMaxCodeLength) return failure(kMalformed, "Huffman table: segment too short for its code lengths");
            std::size_t total = 0;
            // Each entry is the number of codes of one length, so the sum is the number of symbol
            // bytes that follow.
            for (auto& n : t.bits) {
                b.u8(n);
                total += n;
            }
            if (total > kSymbolCount) return failure(kMalformed, "Huffman table: more than 256 codes");
            if (b.remaining() < total) return failure(kMalformed, "Huffman table: segment too short for its symbols");
            t.values.assign(b.data + b.pos, b.data + b.pos + total);
            b.pos += total;
            // Built just to have a bad table refused where it is defined; run() builds the
            // decoding table again for each block from the stored one.
            DecodingTable check;
            s = make_decoding_table(t, check);
            if (!s.ok()) return s;
            huffman[id] = std::move(t);
            first = false;
        }
        return {};
    }

    // The bytes are kept as they are, with the length taken from the segment, so zero bytes do not
    // cut the text short.
    Status comment() {
        ByteCursor b;
        Status s = segment(kComment, b);
        if (!s.ok()) return s;
        out.comments.emplace_back(reinterpret_cast<const char*>(b.data), b.size);
        return {};
    }

    // The default branch is right for comments only because callers test is_table_marker first.
    Status table(std::uint16_t m) {
        switch (m) {
            case kTransformTable: return transform_table();
            case kQuantisationTable: return quantisation_table();
            case kHuffmanTables: return huffman_tables();
            default: return comment();
        }
    }

    // Height comes before width in the file. Black and white are read to move the cursor on, and
    // the last three bytes, the encoder and software numbers, stay unread.
    Status frame_header() {
        ByteCursor b;
        Status s = fixed_segment(kStartOfFrame, kFrameHeaderLength, b);
        if (!s.ok()) return s;
        std::uint8_t black = 0, white = 0;
        std::uint16_t height = 0, width = 0, v16 = 0;
        ScaledDecimal m, r;
        b.u8(black);
        b.u8(white);
        b.u16(height);
        b.u16(width);
        b.u8(m.scale);
        b.u16(v16);
        m.value = v16;
        b.u8(r.scale);
        b.u16(v16);
        r.value = v16;
        // A side of zero counts as malformed, a side of 1 to 48 as too small.
        if (width < kMinDecodeSide || height < kMinDecodeSide)
            return failure(width == 0 || height == 0 ? kMalformed : kImageTooSmall,
                           "frame header: image size " + std::to_string(width) + " x " +
                               std::to_string(height) + ", the decoder needs at least 49 x 49");
        // Tested before run() reserves memory for the coefficients and decode() allocates the
        // image from these sizes.
        if (static_cast<std::size_t>(width) * height > max_pixels)
            return failure(kImageTooLarge, "frame header: image size " + std::to_string(width) + " x " +
                                               std::to_string(height) + " exceeds the pixel limit");
        out.width = width;
        out.height = height;
        out.shift = decode_scaled(m);
        out.scale = decode_scaled(r);
        return {};
    }

    // Accepts a start-of-image marker, any number of tables, the frame header, then one or more
    // blocks, each with optional tables before it, and at last the end-of-image marker. Bytes
    // after that marker are not looked at.
    Status run() {
        std::uint16_t m = 0;
        Status s = marker(m);
        if (!s.ok()) return s;
        if (m != kStartOfImage) return failure(kMalformed, "not a WSQ file: no start-of-image marker");
        for (;;) {
            s = marker(m);
            if (!s.ok()) return s;
            if (m == kStartOfFrame) break;
            if (!is_table_marker(m))
                return failure(m == kRestartInterval ? kUnsupported : kMalformed,
                               marker_name(m) + " before the frame header");
            s = table(m);
            if (!s.ok()) return s;
        }
        s = frame_header();
        if (!s.ok()) return s;
        // The subband sizes follow from the image size, so this has to wait for the frame header.
        const Geometry g = make_geometry(out.width, out.height);

        std::size_t expected = 0;
        int blocks = 0;
        s = marker(m);
        if (!s.ok()) return s;
        // On entry to each round m holds a marker already read but not yet acted on. The first
        // comes from the read above, later ones from decode_block, which has to consume the marker
        // to notice the end of its data.
        for (;;) {
            while (is_table_marker(m)) {
                s = table(m);
                if (!s.ok()) return s;
                s = marker(m);
                if (!s.ok()) return s;
            }
            // Before the first block an end-of-image marker falls through to the error below.
            if (m == kEndOfImage && blocks > 0) break;
            if (m != kStartOfBlock)
                return failure(m == kRestartInterval ? kUnsupported : kMalformed,
                               marker_name(m) + (blocks == 0 ? " before the first block" : " between blocks"));
            ByteCursor b;
            s = fixed_segment(kStartOfBlock, kBlockHeaderLength, b);
            if (!s.ok()) return s;
            std::uint8_t id = 0;
            b.u8(id);
            // The range test must come first, as id indexes the array.
            if (id >= kHuffmanTableIds || !huffman[id])
                return failure(kMalformed, "block header names Huffman table " + std::to_string(id) +
                                               ", which is not defined");
            // The first block fixes how many coefficients the whole file must hold: the summed
            // areas of the subbands with a nonzero width. Coded subbands of 64 x 64 and 64 x 32
            // give 4096 + 2048 = 6144.
            if (blocks == 0) {
                if (!have_filters) return failure(kMalformed, "no transform table before the first block");
                if (!have_quantisation) return failure(kMalformed, "no quantisation table before the first block");
                for (int k = 0; k < kCodedSubbands; ++k) {
                    coded_at_first_block[k] = out.widths.q[k] != 0.0f;
                    if (coded_at_first_block[k])
                        expected += static_cast<std::size_t>(g.subbands[k].w) * g.subbands[k].h;
                }
                out.values.reserve(expected);
            }
            DecodingTable t;
            // Built anew for each block, because a segment between blocks may have replaced the
            // table with this id.
            s = make_decoding_table(*huffman[id], t);
            if (!s.ok()) return s;
            // The limit covers all blocks together, so the coefficients may be split among the
            // blocks in any way and the number of blocks is not prescribed.
            s = decode_block(in, t, expected, out.values, m);
            if (!s.ok()) return s;
            ++blocks;
        }
        // The coefficients carry no subband number. A subband switched on or off after the first
        // block would assign them wrongly, whereas new nonzero widths leave the layout intact.
        for (int k = 0; k < kCodedSubbands; ++k)
            if (coded_at_first_block[k] != (out.widths.q[k] != 0.0f))
                return failure(kMalformed, "quantisation table redefined between blocks changes the coded subbands");
        // Only a shortfall can show here, since decode_block already refuses values beyond the
        // limit.
        if (out.values.size() != expected)
            return failure(kTruncated, "coded data holds " + std::to_string(out.values.size()) +
                                           " coefficients, the coded subbands need " + std::to_string(expected));
        return {};
    }
};

}  // namespace

// Clears out first. After a failure it may hold the parts parsed up to that point, so callers must
// go by the status.
Status read_file(const std::uint8_t* data, std::size_t size, std::size_t max_pixels, ParsedFile& out) {
    out = ParsedFile{};
    // The values are matched to the members by position, so a member added to Reader or moved
    // within it needs the same change here.
    Reader reader{ByteCursor{data, size, 0}, out, max_pixels, false, false, {}, {}};
    return reader.run();
}

// Returns the number from the PPI line of the first comment that starts with the tag, or -1 if
// there is none. Later tagged comments are not consulted.
int nist_comment_ppi(const std::vector<std::string>& comments) {
    constexpr std::string_view kNistTag = "NIST_COM";
    for (const std::string& c : comments) {
        if (std::string_view(c).substr(0, kNistTag.size()) != kNistTag) continue;
        std::string_view rest(c);
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            // A last line without a line feed is still examined; rest then becomes empty and ends
            // the loop.
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
            if (line.substr(0, 4) != "PPI ") continue;
            line.remove_prefix(4);
            int ppi = -1;
            // Parsing stops at the first character that is not part of the number, so "500 dpi"
            // gives 500. Text without a number, a value too large for int and anything below -1
            // all give -1.
            const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), ppi);
            if (ec != std::errc{} || ppi < -1) return -1;
            return ppi;
        }
        return -1;
    }
    return -1;
}

}  // namespace wsq
