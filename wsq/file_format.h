// Markers and fixed values of the WSQ file format, shared by reader and writer. Integers in the
// file are big-endian; every segment but SOI and EOI carries a 2-byte length that counts itself.
#pragma once

#include <cstdint>

namespace wsq {

enum Marker : std::uint16_t {
    kStartOfImage = 0xFFA0,
    kEndOfImage = 0xFFA1,
    kStartOfFrame = 0xFFA2,
    kStartOfBlock = 0xFFA3,
    kTransformTable = 0xFFA4,
    kQuantisationTable = 0xFFA5,
    kHuffmanTables = 0xFFA6,
    kRestartInterval = 0xFFA7,  // reserved; never written, refused by the reference decoder
    kComment = 0xFFA8,
};

// Fixed segment lengths (length field values) written by the reference encoder.
inline constexpr int kTransformTableLength = 58;
inline constexpr int kQuantisationTableLength = 389;
inline constexpr int kFrameHeaderLength = 17;
inline constexpr int kBlockHeaderLength = 3;

// Filter lengths of the only filter bank in use (9/7), as the transform table stores them.
inline constexpr int kLowPassTaps = 9;
inline constexpr int kHighPassTaps = 7;

// Huffman table ids the decoder keeps.
inline constexpr int kHuffmanTableIds = 8;

// Bin centre C = 44 / 10^2 of the reference encoder's quantisation table.
inline constexpr std::uint8_t kCenterScale = 2;
inline constexpr std::uint16_t kCenterValue = 44;

// The frame header's informational fields, as the reference encoder writes them.
inline constexpr std::uint8_t kBlackLevel = 0;
inline constexpr std::uint8_t kWhiteLevel = 255;
inline constexpr std::uint8_t kEncoderNumber = 2;
inline constexpr std::uint16_t kSoftwareNumber = 0;

}  // namespace wsq
