// Reading big-endian fields from a byte buffer, never past its end: every read says whether the
// bytes were there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wsq {

struct ByteCursor {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;

    std::size_t remaining() const { return size - pos; }

    bool u8(std::uint8_t& v) {
        if (remaining() < 1) return false;
        v = data[pos++];
        return true;
    }
    bool u16(std::uint16_t& v) {
        if (remaining() < 2) return false;
        v = static_cast<std::uint16_t>((data[pos] << 8) | data[pos + 1]);
        pos += 2;
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (remaining() < 4) return false;
        v = (std::uint32_t{data[pos]} << 24) | (std::uint32_t{data[pos + 1]} << 16) |
            (std::uint32_t{data[pos + 2]} << 8) | std::uint32_t{data[pos + 3]};
        pos += 4;
        return true;
    }
};

}  // namespace wsq
