// Template assembly: turns what the extractor leaves behind into a FingerTemplate record. The
// extractor frame calls the three steps in this order on a record cleared to zeros:
//   1. AddMinutiae      finds, measures, filters, selects and orders the minutiae; writes the
//                       header and the entries (the frame then sets flag bit 0 and the quality);
//   2. AddCoreBlock     only when a core was found: the 20 core elements, flag bit 1;
//   3. AddFeatureVector always: the 48-byte pair-histogram descriptor, flag bit 2.
//
// template/ knows nothing of the extractor: everything arrives as plain views and numbers.
// The record is passed as its template-size bytes: 256 bytes select the compact layout, 400
// the standard one; nothing is ever written outside those bytes.
#pragma once

#include <cstdint>
#include <span>

namespace tmpl {

// The thinned, labelled skeleton in the padded geometry, row stride == width:
// 0 none, 1 ridge continuation, 3 ridge ending, 5 bifurcation, 9 crossing. Bit 7 is borrowed
// as a visited mark while directions are measured and is cleared again before returning.
struct LabelledSkeleton {
    std::uint8_t* pixels = nullptr;
    int width = 0;   // padded width W
    int height = 0;  // padded height H
};

// Direction class 0..7 (22.5-degree classes) or 8 (background) per 8 x 8 block of the padded
// image, row stride == blocks_across.
struct ClassedBlockMap {
    const std::uint8_t* classes = nullptr;
    int blocks_across = 0;  // BX
    int blocks_down = 0;    // BY
};

// Where the caller's image sits inside the padded one.
struct ImagePlacement {
    int image_width = 0;   // Wi
    int image_height = 0;  // Hi
    int margin_x = 0;      // MX: padding columns left of the image
    int margin_y = 0;      // MY: padding rows above the image
};

inline constexpr int kSnapshotColumns = 31;
inline constexpr int kSnapshotRows = 36;
inline constexpr int kSnapshotSize = kSnapshotColumns * kSnapshotRows;  // 1116

// Label values of the skeleton.
inline constexpr std::uint8_t kLabelContinuation = 1;
inline constexpr std::uint8_t kLabelEnding = 3;
inline constexpr std::uint8_t kLabelBifurcation = 5;
inline constexpr std::uint8_t kLabelCrossing = 9;
inline constexpr std::uint8_t kBackgroundClass = 8;

class TemplateAssembly {
public:
    // max_minutiae: 80 (standard) or 62 (compact), written to the capacity byte.
    static void AddMinutiae(LabelledSkeleton skeleton, ClassedBlockMap blocks,
                            ImagePlacement placement, std::span<std::uint8_t> record,
                            int max_minutiae);

    // snapshot: 36 rows of 31 block orientation codes (0..119, bit 7 = background, 128 = no
    // data), row r / column c standing for block row r and block column c of the caller's
    // image. core_block_x/y: the core's block position; core_direction: -60..179 in 1.5-degree
    // steps.
    static void AddCoreBlock(std::span<std::uint8_t> record,
                             std::span<const std::uint8_t, kSnapshotSize> snapshot,
                             int core_block_x, int core_block_y, int core_direction);

    static void AddFeatureVector(std::span<std::uint8_t> record);
};

}  // namespace tmpl
