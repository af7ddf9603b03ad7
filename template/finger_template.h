// The fingerprint template record: the one binary format that extraction writes, the matcher
// reads and outside callers hand to the six exported matching functions. Every reader and
// writer of the bytes goes through this header, so the layout rules live in one place.
//
// Record layout (both layouts share the 32-byte header):
//   0..3   reserved (0)            13  minutiae count n         18  quality byte
//   4..12  core elements 0..8      14  centre x (u16 LE)        19  capacity byte (80 or 62)
//   21..31 core elements 9..19     16  centre y (u16 LE)        20  flags byte
// Standard layout (400 bytes): entry i at 32 + 4i, feature vector at 32 + 4n, zeros after.
// Compact layout (256 bytes): entries 0..55 at 32 + 4i, 56..58 at 4(i-56), 59..61 at 20 + 4(i-59).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tmpl {

enum class Layout { Standard, Compact };

inline constexpr int kStandardSize = 400;
inline constexpr int kCompactSize = 256;
inline constexpr int kStandardCapacity = 80;
inline constexpr int kCompactCapacity = 62;
inline constexpr int kHeaderSize = 32;
inline constexpr int kEntrySize = 4;
inline constexpr int kFeatureVectorSize = 48;
inline constexpr int kCoreBlockSize = 20;

inline constexpr int kOffsetCount = 13;
inline constexpr int kOffsetCentreX = 14;
inline constexpr int kOffsetCentreY = 16;
inline constexpr int kOffsetQuality = 18;
inline constexpr int kOffsetCapacity = 19;
inline constexpr int kOffsetFlags = 20;

inline constexpr std::uint8_t kFlagMinutiae = 1;
inline constexpr std::uint8_t kFlagCoreBlock = 2;
inline constexpr std::uint8_t kFlagFeatureVector = 4;

// Right shifts applied to the fixed-point sums before the sign-magnitude conversion.
inline constexpr int kFeatureVectorShift = 15;
inline constexpr int kCoreBlockShift = 16;

// A full standard record, as the station stores and passes it.
using FingerTemplate = std::array<std::uint8_t, kStandardSize>;

// One minutia as read from or written to an entry. Positions are relative to the image centre
// (x right, y down); direction is in 1/128 of a turn (0..127).
struct Minutia {
    int x = 0;
    int y = 0;
    int direction = 0;
    bool ridge_ending = false;

    friend bool operator==(const Minutia&, const Minutia&) = default;
};

constexpr int record_size(Layout layout) {
    return layout == Layout::Compact ? kCompactSize : kStandardSize;
}
constexpr int capacity(Layout layout) {
    return layout == Layout::Compact ? kCompactCapacity : kStandardCapacity;
}
// Header, entries and feature vector: what the extractor reports beside the record.
constexpr int used_length(int minutiae_count) {
    return kHeaderSize + kEntrySize * minutiae_count + kFeatureVectorSize;
}

// Byte offset of minutia entry i (0 <= i < capacity(layout)).
constexpr int entry_offset(Layout layout, int i) {
    if (layout == Layout::Compact) {
        if (i >= 59) return 20 + kEntrySize * (i - 59);
        if (i >= 56) return kEntrySize * (i - 56);
    }
    return kHeaderSize + kEntrySize * i;
}

// Byte offset of core block element k (0..19): 4 + k up to 8, 12 + k from 9 on (the count,
// centre, quality, capacity and flags bytes sit between the two runs).
constexpr int core_element_offset(int k) { return k <= 8 ? 4 + k : 12 + k; }

// Packing of one entry. The writer limits each magnitude to 255 and never sets the ninth bits;
// the reader honours them, so records from other writers read back exactly.
std::array<std::uint8_t, kEntrySize> pack_entry(const Minutia& m);
Minutia unpack_entry(std::span<const std::uint8_t, kEntrySize> entry);
inline Minutia unpack_entry(const std::uint8_t* entry) {
    return unpack_entry(std::span<const std::uint8_t, kEntrySize>(entry, kEntrySize));
}

// Sign-magnitude byte of a fixed-point sum: t = v >> shift (towards minus infinity), then the
// low 8 bits of |t| with bit 7 set for a negative t.
std::uint8_t sign_magnitude(std::int32_t v, int shift);
// The signed value a sign-magnitude byte stands for.
int from_sign_magnitude(std::uint8_t b);

// Header fields, read straight from the bytes.
inline int minutiae_count(const std::uint8_t* rec) { return rec[kOffsetCount]; }
inline int centre_x(const std::uint8_t* rec) { return rec[kOffsetCentreX] | (rec[kOffsetCentreX + 1] << 8); }
inline int centre_y(const std::uint8_t* rec) { return rec[kOffsetCentreY] | (rec[kOffsetCentreY + 1] << 8); }
inline int capacity_byte(const std::uint8_t* rec) { return rec[kOffsetCapacity]; }
inline std::uint8_t flags(const std::uint8_t* rec) { return rec[kOffsetFlags]; }
// Byte 20 x 256 + byte 21: the flags byte and core element 9, as ZIZ_GetMinVersion reports.
inline int version_value(const std::uint8_t* rec) { return rec[20] * 256 + rec[21]; }

// Writes a 16-bit little-endian field.
void put_u16(std::uint8_t* at, int value);

// Writer for one record of a given layout over a caller's buffer of record_size(layout) bytes.
// Nothing is ever written at or beyond record_size(layout).
class TemplateWriter {
public:
    TemplateWriter(std::span<std::uint8_t> record, Layout layout);

    // Clears the whole record to zeros.
    void clear();
    // Count, centre and capacity byte (bytes 13..17 and 19); bytes 0..3 stay 0.
    void write_header(int minutiae_count, int centre_x, int centre_y);
    // Entry i; false when i is outside the layout's capacity.
    bool write_minutia(int i, const Minutia& m);
    void set_quality(std::uint8_t quality);
    void set_flags(std::uint8_t bits);  // ORs the bits into the flags byte
    void write_core_block(std::span<const std::uint8_t, kCoreBlockSize> elements);
    // Feature vector behind the last entry; false (and nothing written) when it does not fit.
    bool write_feature_vector(std::span<const std::uint8_t, kFeatureVectorSize> vector);

private:
    std::span<std::uint8_t> record_;
    Layout layout_;
};

}  // namespace tmpl
