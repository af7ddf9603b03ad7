// Segments of a WSQ file as the reference encoder writes them; each function appends one
// segment (marker, computed length, fields) to `out`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wsq/huffman.h"
#include "wsq/scaled_decimal.h"
#include "wsq/status.h"

namespace wsq {

// The NIST comment of an encoded raw image: NAME VALUE lines, no line feed after the last.
std::string nist_comment(int width, int height, int ppi, float rate);

void put_marker(std::uint16_t marker, std::vector<std::uint8_t>& out);
void put_comment(const std::string& text, std::vector<std::uint8_t>& out);
// The 9/7 filter bank's table (constant).
void put_transform_table(std::vector<std::uint8_t>& out);
// Bin widths of subbands 0..63 as scaled decimals (q[k], z[k] pairs).
void put_quantisation_table(const std::vector<ScaledDecimal>& q, const std::vector<ScaledDecimal>& z,
                            std::vector<std::uint8_t>& out);
void put_frame_header(int width, int height, ScaledDecimal shift, ScaledDecimal scale,
                      std::vector<std::uint8_t>& out);
void put_huffman_table(std::uint8_t id, const HuffmanTable& table, std::vector<std::uint8_t>& out);
void put_block_header(std::uint8_t table_id, std::vector<std::uint8_t>& out);

// The transform table's tap fields (sign, scale, value) from the analysis filters.
struct TapField {
    std::uint8_t sign = 0;
    ScaledDecimal magnitude;
};
std::vector<TapField> transform_table_taps();

}  // namespace wsq
