#include "nfiq/low_contrast_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace nfiq {
namespace {

// A 25 x 25 image (the smallest with a window) whose first `dark` pixels in raster order have
// grey 4 * low and the others 4 * high (6-bit values low and high).
PaddedImage two_level_image(int dark, int low, int high) {
    std::vector<std::uint8_t> grey(25 * 25, static_cast<std::uint8_t>(4 * high));
    // The window is the top-left 24 x 24; darken its first `dark` pixels.
    for (int i = 0; i < dark; ++i)
        grey[(i / 24) * 25 + i % 24] = static_cast<std::uint8_t>(4 * low);
    return prepare_image(grey.data(), 25, 25, 25);
}

TEST(LowContrastWindow, SpreadBetweenTheTenPercentTailsDecides) {
    struct Row {
        const char* what;
        int dark, low, high;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"uniform", 0, 0, 40, true},
        {"spread of 4", 288, 10, 14, true},
        {"spread of 5", 288, 10, 15, false},
        // 58 samples make a tail: 57 dark samples do not count, 58 do.
        {"57 dark samples", 57, 0, 40, true},
        {"58 dark samples", 58, 0, 40, false},
        {"57 bright samples", 576 - 57, 0, 40, true},
        {"58 bright samples", 576 - 58, 0, 40, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(is_low_contrast_window(two_level_image(row.dark, row.low, row.high), 0, 0),
                  row.expected)
            << row.what;
}

TEST(LowContrastMap, WindowsNeverReachTheLastColumn) {
    // 40 x 40 gives 5 x 5 blocks; the windows of the last two block columns are clamped to start
    // at 40 - 25 = 15, so they cover columns 15..38. Dark columns from `first_dark` to 39: with
    // 37..39 a window sees 48 dark samples (below the 58 of a tail), with 36..39 it sees 72.
    struct Row {
        int first_dark;
        std::vector<int> expected_row;
    };
    for (const Row& row : std::vector<Row>{{37, {1, 1, 1, 1, 1}}, {36, {1, 1, 1, 0, 0}}}) {
        std::vector<std::uint8_t> grey(40 * 40, 200);
        for (int y = 0; y < 40; ++y)
            for (int x = row.first_dark; x < 40; ++x) grey[y * 40 + x] = 0;
        const BlockMap map =
            low_contrast_map(prepare_image(grey.data(), 40, 40, 40), block_geometry(40, 40));
        ASSERT_EQ(map.width, 5);
        ASSERT_EQ(map.height, 5);
        for (int by = 0; by < 5; ++by)
            for (int bx = 0; bx < 5; ++bx)
                EXPECT_EQ(map.at(bx, by), row.expected_row[bx])
                    << "dark from " << row.first_dark << ", block " << bx << "," << by;
    }
}

}  // namespace
}  // namespace nfiq
