/*
 * Codes a block in two passes: its integers first become symbols, and the symbols become bits
 * later, once their counts have shaped the Huffman codes. Between the passes the caller builds the
 * codes from count_symbols, which adds to the counts it is given, so that several blocks can share
 * one table.
 */
#include "wsq/block_encoder.h"

namespace wsq {
namespace {

// The longest run that 16 extra bits can hold; 70000 zeros become runs of 65535 and 4465.
constexpr std::uint32_t kMaxRun = 65535;
constexpr std::int32_t kLargestShortValue = 74;
constexpr std::int32_t kSmallestShortValue = -73;
constexpr int kValueSymbolZero = 180;

// Expects n in 1..65535. Up to 100 the symbol number is the run length itself.
void emit_run(std::uint32_t n, std::vector<Symbol>& out) {
    if (n <= 100) out.push_back({static_cast<std::uint8_t>(n), 0, 0});
    else if (n <= 255) out.push_back({105, 8, static_cast<std::uint16_t>(n)});
    else out.push_back({106, 16, static_cast<std::uint16_t>(n)});
}

// Zero never arrives here, since tokenise counts it into a run. 74 becomes symbol 254, 75 becomes
// symbol 101 with extra 75, and -300 becomes symbol 104 with extra 300.
void emit_value(std::int32_t s, std::vector<Symbol>& out) {
    if (s > kLargestShortValue) {
        if (s > 255) out.push_back({103, 16, static_cast<std::uint16_t>(s)});
        else out.push_back({101, 8, static_cast<std::uint16_t>(s)});
    } else if (s < kSmallestShortValue) {
        if (s < -255) out.push_back({104, 16, static_cast<std::uint16_t>(-s)});
        else out.push_back({102, 8, static_cast<std::uint16_t>(-s)});
    } else {
        out.push_back({static_cast<std::uint8_t>(s + kValueSymbolZero), 0, 0});
    }
}

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void put(std::uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = static_cast<std::uint8_t>((byte_ << 1) | ((bits >> i) & 1u));
            if (++filled_ == 8) flush_byte();
        }
    }

    void finish() {
        if (filled_ == 0) return;
        // Three pending bits 101 are written as 10111111. The padded byte also goes through
        // flush_byte, so a resulting 0xFF is stuffed as well.
        while (filled_ != 8) {
            byte_ = static_cast<std::uint8_t>((byte_ << 1) | 1u);
            ++filled_;
        }
        flush_byte();
    }

private:
    void flush_byte() {
        out_.push_back(byte_);
        // Without the zero the decoder would take 0xFF and the byte after it for a marker.
        if (byte_ == 0xFF) out_.push_back(0x00);
        byte_ = 0;
        filled_ = 0;
    }

    std::vector<std::uint8_t>& out_;
    std::uint8_t byte_ = 0;
    int filled_ = 0;
};

}  // namespace

std::vector<Symbol> tokenise(const std::vector<std::int32_t>& values) {
    std::vector<Symbol> out;
    std::uint32_t run = 0;
    for (const std::int32_t s : values) {
        if (s == 0) {
            if (run == kMaxRun) {
                emit_run(run, out);
                run = 0;
            }
            ++run;
        } else {
            if (run > 0) {
                emit_run(run, out);
                run = 0;
            }
            emit_value(s, out);
        }
    }
    // Zeros at the end of the block have no value after them to trigger their output.
    if (run > 0) emit_run(run, out);
    return out;
}

void count_symbols(const std::vector<Symbol>& symbols, std::array<std::uint32_t, kSymbolCount>& counts) {
    for (const Symbol& s : symbols) ++counts[s.symbol];
}

void write_block(const std::vector<Symbol>& symbols, const std::array<Code, kSymbolCount>& codes,
                 std::vector<std::uint8_t>& out) {
    BitWriter w(out);
    for (const Symbol& s : symbols) {
        const Code& c = codes[s.symbol];
        w.put(c.bits, c.length);
        if (s.extra_bits) w.put(s.extra, s.extra_bits);
    }
    w.finish();
}

}  // namespace wsq
