// The encoder's side of the entropy coding: a block's integers as run-length symbols with extra
// bits, their counts (for the Huffman tables) and the packed, byte-stuffed bits.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "wsq/huffman.h"

namespace wsq {

struct Symbol {
    std::uint8_t symbol = 0;
    std::uint8_t extra_bits = 0;  // 0, 8 or 16
    std::uint16_t extra = 0;
};

// Runs of zeros and values of one block; the run state starts fresh with each block.
std::vector<Symbol> tokenise(const std::vector<std::int32_t>& values);

void count_symbols(const std::vector<Symbol>& symbols, std::array<std::uint32_t, kSymbolCount>& counts);

// Appends the block's bits, most significant first, padding the last byte with one-bits and
// stuffing a 0x00 after every 0xFF. Every symbol must have a code.
void write_block(const std::vector<Symbol>& symbols, const std::array<Code, kSymbolCount>& codes,
                 std::vector<std::uint8_t>& out);

}  // namespace wsq
