// What template assembly receives from the extractor, as plain views: template/ does not know
// the extractor, so the geometry arrives explicitly.
#pragma once

#include <cstdint>

namespace tmpl {

// Label values of the thinned skeleton.
inline constexpr std::uint8_t kLabelContinuation = 1;
inline constexpr std::uint8_t kLabelEnding = 3;
inline constexpr std::uint8_t kLabelBifurcation = 5;
inline constexpr std::uint8_t kLabelCrossing = 9;
// Bit 7 of a label byte is free; assembly borrows it as a visited mark while tracing ridges.
inline constexpr std::uint8_t kVisitedMark = 0x80;
inline constexpr std::uint8_t kLabelBits = 0x7F;

// Direction class of a block: 0..7 in 22.5-degree steps, 8 for background.
inline constexpr std::uint8_t kBackgroundClass = 8;
inline constexpr int kBlockSize = 8;

// The thinned, labelled skeleton in the padded geometry, row stride == width. The pixels are
// mutable only because of the visited marks, which are always cleared again.
struct LabelledSkeleton {
    std::uint8_t* pixels = nullptr;
    int width = 0;   // padded width
    int height = 0;  // padded height

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::uint8_t& at(int x, int y) const {
        return pixels[static_cast<long>(y) * width + x];
    }
};

// One direction class per 8 x 8 block of the padded image, row stride == blocks_across.
struct ClassedBlockMap {
    const std::uint8_t* classes = nullptr;
    int blocks_across = 0;
    int blocks_down = 0;
};

// Where the caller's image sits inside the padded one.
struct ImagePlacement {
    int image_width = 0;
    int image_height = 0;
    int margin_x = 0;  // padding columns left of the image
    int margin_y = 0;  // padding rows above the image
};

}  // namespace tmpl
