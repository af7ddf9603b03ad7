// Where the caller's image sits inside the padded image that every stage works on, and the
// sizes of the half-resolution and block grids derived from it.
//
// The padded image is 8 * (Wi / 8 + 2) wide: of the 16 - Wi % 8 added columns the left margin
// takes half rounded down and the right margin the rest (600 -> 8 + 8, 601 -> 7 + 8,
// 605 -> 5 + 6). Rows are padded the same way. Blocks are 8 x 8 padded pixels, half-resolution
// pixels 2 x 2, so a block is 4 x 4 half-resolution pixels.
#pragma once

namespace extract {

inline constexpr int kBlockSize = 8;
inline constexpr int kHalfPerBlock = 4;  // half-resolution pixels along one block side

struct ExtractorGeometry {
    int image_width = 0;   // Wi
    int image_height = 0;  // Hi
    int margin_x = 0;      // MX: padding columns left of the image
    int margin_y = 0;      // MY: padding rows above the image
    int padded_width = 0;  // W
    int padded_height = 0; // H
    int blocks_across = 0; // BX
    int blocks_down = 0;   // BY

    int half_width() const { return padded_width / 2; }
    int half_height() const { return padded_height / 2; }

    friend bool operator==(const ExtractorGeometry&, const ExtractorGeometry&) = default;
};

constexpr int padding_margin(int extent) { return (2 * kBlockSize - extent % kBlockSize) / 2; }
constexpr int padded_extent(int extent) { return kBlockSize * (extent / kBlockSize + 2); }

constexpr ExtractorGeometry make_geometry(int image_width, int image_height) {
    ExtractorGeometry g;
    g.image_width = image_width;
    g.image_height = image_height;
    g.margin_x = padding_margin(image_width);
    g.margin_y = padding_margin(image_height);
    g.padded_width = padded_extent(image_width);
    g.padded_height = padded_extent(image_height);
    g.blocks_across = g.padded_width / kBlockSize;
    g.blocks_down = g.padded_height / kBlockSize;
    return g;
}

}  // namespace extract
