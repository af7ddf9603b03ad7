/*
 * Builds Huffman code lengths from symbol counts and derives the canonical codes from them.
 * build_table yields only lengths and symbol order; assign_codes turns these into a code per
 * symbol for encoding, and make_decoding_table into ranges per length for decoding. Both count
 * codes upwards within a length and double the counter when moving to the next, which is why they
 * agree on the codes without the file storing them.
 */
#include "wsq/huffman.h"

namespace wsq {
namespace {

constexpr int kEntries = kSymbolCount + 1;  // plus the reserved entry that keeps all-ones free
constexpr int kMaxUnlimited = 32;

}  // namespace

HuffmanTable build_table(const std::array<std::uint32_t, kSymbolCount>& counts) {
    std::array<std::uint64_t, kEntries> freq{};
    for (int v = 0; v < kSymbolCount; ++v) freq[v] = counts[v];
    // The reserved entry takes part in the tree but is never given to the table. With a single
    // used symbol both get length 1, so the symbol is coded as 0 and 1 stays free.
    freq[kSymbolCount] = 1;
    std::array<int, kEntries> size{};
    std::array<int, kEntries> link;
    // link chains the symbols of one subtree, with -1 at its end, so that a merge can reach all of
    // them.
    link.fill(-1);

    for (;;) {
        // The two smallest counts; of equal counts the larger symbol comes first.
        int a = -1;
        int b = -1;
        for (int v = kEntries - 1; v >= 0; --v) {
            if (freq[v] == 0) continue;
            if (a < 0 || freq[v] < freq[a]) {
                b = a;
                a = v;
            } else if (b < 0 || freq[v] < freq[b]) {
                b = v;
            }
        }
        // One subtree is left, or there were no counts at all, which gives an empty table.
        if (b < 0) break;
        freq[a] += freq[b];
        freq[b] = 0;
        // Merging puts both subtrees one level deeper, so each symbol in either chain gains one
        // bit. The walk also leaves x at the tail of a's chain, where b's chain is attached.
        int x = a;
        ++size[x];
        while (link[x] != -1) {
            x = link[x];
            ++size[x];
        }
        link[x] = b;
        int y = b;
        ++size[y];
        while (link[y] != -1) {
            y = link[y];
            ++size[y];
        }
    }

    // Lengths counted without the reserved entry; limited to 16 bits by moving pairs of the
    // deepest codes up, as in the JPEG recommendation.
    std::array<int, kMaxUnlimited + 1> bits{};
    bool too_long = false;
    for (int v = 0; v < kSymbolCount; ++v) {
        if (size[v] == 0) continue;
        ++bits[size[v]];
        too_long = too_long || size[v] > kMaxCodeLength;
    }
    if (too_long) {
        for (int l = kMaxUnlimited; l > kMaxCodeLength; --l) {
            while (bits[l] > 0) {
                int j = l - 2;
                while (bits[j] == 0) --j;
                // One of the pair takes over their common prefix at l - 1; the other shares the
                // place of a shorter code at j, which becomes two codes at j + 1. The code space
                // used stays the same: for l = 17 and j = 15, 2/2^17 + 1/2^15 equals 1/2^16 +
                // 2/2^16.
                bits[l] -= 2;
                bits[l - 1] += 1;
                bits[j + 1] += 2;
                bits[j] -= 1;
            }
            bits[l] = 0;
        }
        int l = kMaxCodeLength;
        while (bits[l] == 0) --l;
        bits[l] -= 1;
    }

    HuffmanTable table;
    for (int l = 1; l <= kMaxCodeLength; ++l) table.bits[l - 1] = static_cast<std::uint8_t>(bits[l]);
    // Symbol order by the lengths before limiting (the limit keeps the order).
    for (int l = 1; l <= kMaxUnlimited; ++l)
        for (int v = 0; v < kSymbolCount; ++v)
            if (size[v] == l) table.values.push_back(static_cast<std::uint8_t>(v));
    return table;
}

Status assign_codes(const HuffmanTable& table, std::array<Code, kSymbolCount>& codes) {
    codes.fill(Code{});
    std::uint32_t code = 0;
    std::size_t index = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l) {
        for (int i = 0; i < table.bits[l - 1]; ++i) {
            if (index >= table.values.size())
                return failure(kMalformed, "Huffman table: fewer symbols than code lengths");
            // The last code of each length is refused as well, being all ones: at length 2 the
            // codes 00, 01 and 10 pass, while a fourth fails on 3 + 1 >= 4.
            if (code + 1 >= (1u << l))
                return failure(kMalformed, "Huffman table: code lengths oversubscribe the code space");
            codes[table.values[index++]] = Code{static_cast<std::uint16_t>(code),
                                                static_cast<std::uint8_t>(l)};
            ++code;
        }
        code <<= 1;
    }
    return {};
}

Status make_decoding_table(const HuffmanTable& table, DecodingTable& out) {
    out = DecodingTable{};
    std::int32_t code = 0;
    std::int32_t index = 0;
    std::size_t total = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l) total += table.bits[l - 1];
    if (total > kSymbolCount) return failure(kMalformed, "Huffman table: more than 256 codes");
    if (total != table.values.size())
        return failure(kMalformed, "Huffman table: symbol count differs from code lengths");
    for (int l = 1; l <= kMaxCodeLength; ++l) {
        const int n = table.bits[l - 1];
        if (n == 0) {
            // Codes are not negative, so no code compares as less than or equal to -1.
            out.max_code[l] = -1;
        } else {
            // The codes of this length must fit in l bits.
            if (code + n > (1 << l))
                return failure(kMalformed, "Huffman table: code lengths oversubscribe the code space");
            // A code c of length l stands for values[first_index[l] + c - min_code[l]]. With two
            // codes of length 2 and one of length 3, the latter is 100: min_code[3] = 4 and
            // first_index[3] = 2.
            out.first_index[l] = index;
            out.min_code[l] = code;
            out.max_code[l] = code + n - 1;
            code += n;
            index += n;
        }
        code <<= 1;
    }
    out.values = table.values;
    return {};
}

}  // namespace wsq
