// Block geometry and the image maps at sizes other than the station's.
#include "nfiq/block_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "nfiq/binarisation.h"
#include "nfiq/image_maps.h"
#include "nfiq/numeric.h"

namespace nfiq {
namespace {

// A window starts 8 px before its block, limited to 0 and side - 25. At 600, block 73 starts at
// 584, and 584 - 8 = 576 is pulled back to 575. At 25 the only possible start is 0, so block 3,
// which begins at 17, has its window there too.
TEST(BlockGeometry, LastBlocksOverlapAndWindowsAreClamped) {
    struct Row {
        int width;
        int map_width;
        int block;
        int origin;
        int window;
    };
    const std::vector<Row> rows = {
        {600, 75, 0, 0, 0},
        {600, 75, 1, 8, 0},
        {600, 75, 2, 16, 8},
        {600, 75, 72, 576, 568},
        {600, 75, 73, 584, 575},
        {600, 75, 74, 592, 575},
        // 605 = 75 * 8 + 5: a 76th block column starting at 597 overlaps the 75th.
        {605, 76, 74, 592, 580},
        {605, 76, 75, 597, 580},
        {25, 4, 0, 0, 0},
        {25, 4, 3, 17, 0},
    };
    for (const Row& row : rows) {
        // The image is square, so the expected horizontal window start holds for window_y as well.
        const BlockGeometry g = block_geometry(row.width, row.width);
        EXPECT_EQ(g.map_width, row.map_width) << row.width;
        EXPECT_EQ(g.origin_x(row.block), row.origin) << row.width << " block " << row.block;
        EXPECT_EQ(g.window_x(row.block), row.window) << row.width << " block " << row.block;
        EXPECT_EQ(g.window_y(row.block), row.window) << row.width << " block " << row.block;
    }
}

// Each size has a side below 25. A side of 24 would hold the window itself, but not the extra
// column or row that the clamping keeps free.
TEST(ImageMaps, ImagesSmallerThanAWindowAreRefused) {
    for (const auto& [w, h] :
         std::vector<std::pair<int, int>>{{1, 1}, {24, 600}, {600, 24}, {8, 8}}) {
        const std::vector<std::uint8_t> grey(static_cast<std::size_t>(w) * h, 128);
        BlockMaps maps;
        // 9 lies outside the quality range 0..4, so a result written before the refusal would
        // show.
        maps.quality = BlockMap(1, 1, 9);
        EXPECT_EQ(compute_block_maps(prepare_image(grey.data(), w, h, w), maps), kMapsImageTooSmall)
            << w << "x" << h;
        EXPECT_EQ(maps.quality.values, std::vector<int>{9}) << "maps untouched";
    }
}

// A grating whose size is not a multiple of 8 still gives its direction in every inner block,
// the overlapping last column and row included.
TEST(ImageMaps, OddSizedGratingKeepsItsDirection) {
    // The sizes leave remainders: 203 = 25 * 8 + 3 needs 26 block columns and 157 = 19 * 8 + 5
    // needs 20 block rows. The wave has a period of 8 px, and its values stay between 28 and 228,
    // so the cast to a byte does not wrap.
    constexpr int kW = 203, kH = 157, k = 5;
    const double t = (90.0 + 11.25 * k) * kPi / 180.0;
    std::vector<std::uint8_t> grey(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            grey[y * kW + x] = static_cast<std::uint8_t>(static_cast<int>(
                128 + 100 * std::cos(2 * kPi * (-x * std::sin(t) + y * std::cos(t)) / 8)));
    const PaddedImage image = prepare_image(grey.data(), kW, kH, kW);
    BlockMaps maps;
    // These checks stop the test on failure, because the loop below indexes the map by the
    // expected size.
    ASSERT_EQ(compute_block_maps(image, maps), kMapsOk);
    ASSERT_EQ(maps.direction.width, 26);
    ASSERT_EQ(maps.direction.height, 20);
    for (int by = 1; by < 19; ++by)
        for (int bx = 1; bx < 25; ++bx) EXPECT_EQ(maps.direction.at(bx, by), k) << bx << "," << by;
    const BinaryImage b = binarise(image, maps.direction);
    EXPECT_EQ(b.width, kW);
    EXPECT_EQ(b.height, kH);
}

// Noise at many sizes: every stage stays inside its buffers (the sanitiser builds check).
TEST(ImageMaps, NoiseAtManySizes) {
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{
             {25, 25}, {25, 300}, {300, 25}, {31, 47}, {64, 64}, {129, 65}, {257, 255}}) {
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(w) * h);
        for (std::uint8_t& v : grey) v = static_cast<std::uint8_t>(random());
        const PaddedImage image = prepare_image(grey.data(), w, h, w);
        BlockMaps maps;
        ASSERT_EQ(compute_block_maps(image, maps), kMapsOk) << w << "x" << h;
        // Partial blocks count as whole ones: 31 px give 4 blocks and 257 px give 33.
        EXPECT_EQ(maps.quality.width, (w + 7) / 8);
        EXPECT_EQ(maps.quality.height, (h + 7) / 8);
        const BinaryImage b = binarise(image, maps.direction);
        EXPECT_EQ(b.pixels.size(), grey.size());
    }
}

}  // namespace
}  // namespace nfiq
