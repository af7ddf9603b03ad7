// Big-endian integers, as every binary record of these formats stores them (ANSI/NIST Type-4,
// the ISO and ANSI minutiae records, the ISO finger image record).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace interchange {

inline std::uint64_t get_be(std::span<const std::uint8_t> bytes, std::size_t at, int width) {
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
    return v;
}

inline void put_be(std::vector<std::uint8_t>& out, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}

inline void set_be(std::span<std::uint8_t> bytes, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>((value >> (8 * (width - 1 - i))) & 0xFF);
}

}  // namespace interchange
