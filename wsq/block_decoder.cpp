/*
 * Expands the coded bits of one block into integers appended to the caller's vector. The bit
 * reader takes bytes from the caller's cursor, drops stuffed zero bytes and reports markers, while
 * decode_block matches the bits against the table's code ranges and turns each symbol into a run
 * of zeros or a single value. Because the cursor is shared, the caller goes on reading right after
 * the marker that ended the block.
 */
#include "wsq/block_decoder.h"

namespace wsq {
namespace {

// Symbols of the run-length alphabet.
constexpr int kLongestShortRun = 100;
constexpr int kPositive8 = 101;
constexpr int kNegative8 = 102;
constexpr int kPositive16 = 103;
constexpr int kNegative16 = 104;
constexpr int kRun8 = 105;
constexpr int kRun16 = 106;
constexpr int kFirstValueSymbol = 107;
constexpr int kLastValueSymbol = 254;
// Short values are stored with this offset: symbol 107 stands for -73 and symbol 254 for 74.
constexpr int kValueSymbolZero = 180;

class BitReader {
public:
    explicit BitReader(ByteCursor& in) : in_(in) {}

    // 1 or 0, or -1 at a marker (stored in marker()), or -2 at the end of the buffer.
    int bit() {
        if (left_ == 0) {
            if (in_.remaining() < 1) return -2;
            std::uint8_t b = in_.data[in_.pos++];
            if (b == 0xFF) {
                if (in_.remaining() < 1) return -2;
                const std::uint8_t next = in_.data[in_.pos++];
                // Both bytes are consumed here, so the cursor already stands behind the marker. FF
                // 00 yields the data byte 0xFF, FF A1 yields the marker 0xFFA1.
                if (next != 0x00) {
                    marker_ = static_cast<std::uint16_t>(0xFF00 | next);
                    return -1;
                }
            }
            byte_ = b;
            left_ = 8;
        }
        --left_;
        return (byte_ >> left_) & 1;
    }

    std::uint16_t marker() const { return marker_; }

private:
    ByteCursor& in_;
    std::uint8_t byte_ = 0;
    int left_ = 0;
    std::uint16_t marker_ = 0;
};

}  // namespace

Status decode_block(ByteCursor& in, const DecodingTable& table, std::size_t limit,
                    std::vector<std::int32_t>& values, std::uint16_t& marker) {
    BitReader bits(in);
    const auto truncated = [] { return failure(kTruncated, "file ends inside the coded data of a block"); };
    const auto extra = [&](int count, std::uint32_t& v) -> Status {
        v = 0;
        for (int i = 0; i < count; ++i) {
            const int b = bits.bit();
            if (b == -2) return truncated();
            if (b == -1) return failure(kMalformed, "marker inside the extra bits of a coded value");
            v = (v << 1) | static_cast<std::uint32_t>(b);
        }
        return {};
    };
    const auto append = [&](std::int32_t v, std::uint32_t count) -> Status {
        // Written as a subtraction so that a large count cannot wrap the sum. It needs
        // values.size() <= limit on entry, which each append then preserves.
        if (count > limit - values.size())
            return failure(kMalformed, "coded data holds more coefficients than the coded subbands");
        values.insert(values.end(), count, v);
        return {};
    };

    for (;;) {
        int b = bits.bit();
        if (b == -2) return truncated();
        if (b == -1) {
            marker = bits.marker();
            return {};
        }
        std::int32_t code = b;
        int length = 1;
        // The code is complete once it is no larger than the largest code of its length; until
        // then one more bit is shifted in.
        while (code > table.max_code[length]) {
            if (length == kMaxCodeLength) return failure(kMalformed, "invalid Huffman code in a block");
            b = bits.bit();
            if (b == -2) return truncated();
            if (b == -1) {
                // A partial code before a marker is the block's padding.
                marker = bits.marker();
                return {};
            }
            code = (code << 1) | b;
            ++length;
        }
        // The code's distance from the smallest code of its length picks the symbol. With
        // first_index 2 and min_code 4 at length 3, the bits 101 (5) select values[3].
        const int symbol =
            table.values[static_cast<std::size_t>(table.first_index[length] + code - table.min_code[length])];
        std::uint32_t v = 0;
        Status s;
        if (symbol >= 1 && symbol <= kLongestShortRun) {
            s = append(0, static_cast<std::uint32_t>(symbol));
        } else if (symbol >= kFirstValueSymbol && symbol <= kLastValueSymbol) {
            s = append(symbol - kValueSymbolZero, 1);
        } else if (symbol == kPositive8 || symbol == kNegative8 || symbol == kPositive16 ||
                   symbol == kNegative16) {
            s = extra(symbol == kPositive8 || symbol == kNegative8 ? 8 : 16, v);
            if (s.ok()) {
                // The extra bits hold the magnitude; the sign lies in the symbol.
                const std::int32_t m = static_cast<std::int32_t>(v);
                s = append(symbol == kPositive8 || symbol == kPositive16 ? m : -m, 1);
            }
        } else if (symbol == kRun8 || symbol == kRun16) {
            s = extra(symbol == kRun8 ? 8 : 16, v);
            if (s.ok()) s = append(0, v);
        } else {
            // Of the byte values, just 0 and 255 end up here.
            return failure(kMalformed, "Huffman table codes symbol " + std::to_string(symbol) +
                                           ", which is not a WSQ symbol");
        }
        if (!s.ok()) return s;
    }
}

}  // namespace wsq
