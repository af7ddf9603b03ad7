// Huffman tables as the file stores them (BITS: number of codes of each length 1..16, VALUES:
// the symbols in code order), the encoder's construction of them from symbol counts, and the
// canonical codes shared by encoder and decoder.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "wsq/status.h"

namespace wsq {

inline constexpr int kMaxCodeLength = 16;
inline constexpr int kSymbolCount = 256;

struct HuffmanTable {
    std::array<std::uint8_t, kMaxCodeLength> bits{};  // bits[L - 1]: codes of length L
    std::vector<std::uint8_t> values;
};

// The encoder's table for these symbol counts, with the reference encoder's tie rules and its
// limit of 16 bits a code (so that its files come out byte for byte).
HuffmanTable build_table(const std::array<std::uint32_t, kSymbolCount>& counts);

struct Code {
    std::uint16_t bits = 0;
    std::uint8_t length = 0;  // 0: the symbol has no code
};

// Code of every symbol (canonical assignment, as in JPEG). Fails when the lengths oversubscribe
// the code space or a code would be all one-bits (reserved).
Status assign_codes(const HuffmanTable& table, std::array<Code, kSymbolCount>& codes);

// Decoding tables per code length.
struct DecodingTable {
    std::array<std::int32_t, kMaxCodeLength + 1> min_code{};
    std::array<std::int32_t, kMaxCodeLength + 1> max_code{};  // -1: no code of this length
    std::array<std::int32_t, kMaxCodeLength + 1> first_index{};
    std::vector<std::uint8_t> values;
};

Status make_decoding_table(const HuffmanTable& table, DecodingTable& out);

}  // namespace wsq
