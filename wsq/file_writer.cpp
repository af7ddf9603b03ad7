/*
 * Serialises the segments of a WSQ file onto the end of a byte vector. Multi-byte numbers go out
 * high byte first, and a scaled decimal as its scale byte followed by its value. The length after
 * a marker counts its own two bytes and the fields, but not the marker. Some lengths are
 * constants, so they have to change along with the fields they cover. Nothing here checks the
 * order of segments; that is up to the caller.
 */
#include "wsq/file_writer.h"

#include <cmath>
#include <cstdio>

#include "wsq/file_format.h"
#include "wsq/wavelet.h"

namespace wsq {
namespace {

void put_u8(std::uint8_t v, std::vector<std::uint8_t>& out) { out.push_back(v); }

void put_u16(std::uint16_t v, std::vector<std::uint8_t>& out) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void put_u32(std::uint32_t v, std::vector<std::uint8_t>& out) {
    put_u16(static_cast<std::uint16_t>(v >> 16), out);
    put_u16(static_cast<std::uint16_t>(v), out);
}

// Only 16 bits of the value are written. encode_scaled keeps within that; values from
// encode_scaled_tap need put_u32.
void put_scaled16(ScaledDecimal d, std::vector<std::uint8_t>& out) {
    put_u8(d.scale, out);
    put_u16(static_cast<std::uint16_t>(d.value), out);
}

}  // namespace

std::string nist_comment(int width, int height, int ppi, float rate) {
    char text[256];
    // The 9 is the number of lines, its own included, and has to change with them.
    std::snprintf(text, sizeof text,
                  "NIST_COM 9\nPIX_WIDTH %d\nPIX_HEIGHT %d\nPIX_DEPTH 8\nPPI %d\nLOSSY 1\n"
                  "COLORSPACE GRAY\nCOMPRESSION WSQ\nWSQ_BITRATE %f",
                  width, height, ppi, static_cast<double>(rate));
    return text;
}

void put_marker(std::uint16_t marker, std::vector<std::uint8_t>& out) { put_u16(marker, out); }

void put_comment(const std::string& text, std::vector<std::uint8_t>& out) {
    put_marker(kComment, out);
    // A text of 5 bytes gives length 7. The 16-bit field has room for texts of up to 65533 bytes.
    put_u16(static_cast<std::uint16_t>(text.size() + 2), out);
    out.insert(out.end(), text.begin(), text.end());
}

std::vector<TapField> transform_table_taps() {
    std::vector<TapField> taps;
    // Centre and right half of each symmetric filter, centre first.
    for (int i = 4; i < kLowPassTaps; ++i) {
        // encode_scaled_tap works on magnitudes, so the sign travels in its own field, 1 for
        // negative.
        const float h = kAnalysisLowPass[i];
        taps.push_back({static_cast<std::uint8_t>(h < 0.0f ? 1 : 0), encode_scaled_tap(std::fabs(h))});
    }
    for (int i = 3; i < kHighPassTaps; ++i) {
        const float h = kAnalysisHighPass[i];
        taps.push_back({static_cast<std::uint8_t>(h < 0.0f ? 1 : 0), encode_scaled_tap(std::fabs(h))});
    }
    return taps;
}

void put_transform_table(std::vector<std::uint8_t>& out) {
    put_marker(kTransformTable, out);
    // With 5 low-pass and 4 high-pass taps of 6 bytes each, the length is 2 + 2 + 9 * 6 = 58.
    put_u16(kTransformTableLength, out);
    put_u8(kLowPassTaps, out);
    put_u8(kHighPassTaps, out);
    for (const TapField& t : transform_table_taps()) {
        put_u8(t.sign, out);
        put_u8(t.magnitude.scale, out);
        put_u32(t.magnitude.value, out);
    }
}

void put_quantisation_table(const std::vector<ScaledDecimal>& q, const std::vector<ScaledDecimal>& z,
                            std::vector<std::uint8_t>& out) {
    put_marker(kQuantisationTable, out);
    put_u16(kQuantisationTableLength, out);
    put_scaled16(ScaledDecimal{kCenterScale, kCenterValue}, out);
    // z must be at least as long as q. The fixed length suits one number of pairs: 64 pairs give 2
    // + 3 + 64 * 6 = 389 bytes.
    for (std::size_t k = 0; k < q.size(); ++k) {
        put_scaled16(q[k], out);
        put_scaled16(z[k], out);
    }
}

void put_frame_header(int width, int height, ScaledDecimal shift, ScaledDecimal scale,
                      std::vector<std::uint8_t>& out) {
    put_marker(kStartOfFrame, out);
    put_u16(kFrameHeaderLength, out);
    put_u8(kBlackLevel, out);
    put_u8(kWhiteLevel, out);
    // Height goes before width, the reverse of the parameters; each has to fit in 16 bits.
    put_u16(static_cast<std::uint16_t>(height), out);
    put_u16(static_cast<std::uint16_t>(width), out);
    put_scaled16(shift, out);
    put_scaled16(scale, out);
    put_u8(kEncoderNumber, out);
    put_u16(kSoftwareNumber, out);
}

void put_huffman_table(std::uint8_t id, const HuffmanTable& table, std::vector<std::uint8_t>& out) {
    put_marker(kHuffmanTables, out);
    // For 100 symbols this is 2 + 1 + 16 + 100 = 119.
    put_u16(static_cast<std::uint16_t>(2 + 1 + kMaxCodeLength + table.values.size()), out);
    put_u8(id, out);
    out.insert(out.end(), table.bits.begin(), table.bits.end());
    out.insert(out.end(), table.values.begin(), table.values.end());
}

void put_block_header(std::uint8_t table_id, std::vector<std::uint8_t>& out) {
    put_marker(kStartOfBlock, out);
    put_u16(kBlockHeaderLength, out);
    put_u8(table_id, out);
}

}  // namespace wsq
