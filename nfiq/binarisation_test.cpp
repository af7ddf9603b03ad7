#include "nfiq/binarisation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nfiq {
namespace {

BinaryImage from_rows(const std::vector<std::string>& rows) {
    BinaryImage image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) image.at(x, y) = rows[y][x] == '#' ? kRidge : kValley;
    return image;
}

std::vector<std::string> to_rows(const BinaryImage& image) {
    std::vector<std::string> rows(image.height, std::string(image.width, '.'));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) == kRidge) rows[y][x] = '#';
    return rows;
}

TEST(FillHoles, OnePixelHolesAndSpikesGoRowsFirstThenColumns) {
    struct Row {
        const char* what;
        std::vector<std::string> in, out;
    };
    const std::vector<Row> rows = {
        {"hole in a ridge row", {"#####", "##.##", "#####"}, {"#####", "#####", "#####"}},
        {"spike in a valley", {".....", "..#..", "....."}, {".....", ".....", "....."}},
        {"alternating pixels along a row", {"#.#.#.#"}, {"#######"}},
        {"vertical one-pixel gap", {"#", ".", "#", "#"}, {"#", "#", "#", "#"}},
        // The border pixels are never centres.
        {"border pixels stay", {"#..", "...", "..#"}, {"#..", "...", "..#"}},
        // Two-pixel holes are not one-pixel holes.
        {"two-pixel gap stays", {"#..#"}, {"#..#"}},
    };
    for (const Row& row : rows) {
        BinaryImage image = from_rows(row.in);
        fill_holes_once(image);
        EXPECT_EQ(to_rows(image), row.out) << row.what;
    }
}

// Horizontal stripes of period 9 (3 dark rows, 6 light) binarised along the horizontal direction
// (8): the nine parallel lines always hold three dark ones, so exactly the dark rows are ridge.
// Along the vertical direction (0) no line is darker than the mean, and blocks without a
// direction are valley.
TEST(ThresholdAlongRidges, StripesAlongTheirDirectionAreReproduced) {
    constexpr int kSide = 48;
    std::vector<std::uint8_t> grey(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) grey[y * kSide + x] = y % 9 < 3 ? 40 : 200;
    const PaddedImage image = prepare_image(grey.data(), kSide, kSide, kSide);
    struct Row {
        int direction;
        bool ridges_on_dark_rows;
    };
    for (const Row& row : std::vector<Row>{{8, true}, {0, false}, {kInvalidDirection, false}}) {
        BlockMap directions(6, 6, row.direction);
        const BinaryImage b = threshold_along_ridges(image, directions);
        int wrong = 0;
        for (int y = 4; y < kSide - 4; ++y)  // rows whose nine lines all lie in the image
            for (int x = 0; x < kSide; ++x)
                if ((b.at(x, y) == kRidge) != (row.ridges_on_dark_rows && y % 9 < 3)) ++wrong;
        EXPECT_EQ(wrong, 0) << "direction " << row.direction;
    }
}

TEST(Binarise, GreyBytesAreRidgeBlackValleyWhite) {
    const BinaryImage b = from_rows({"#.", ".#"});
    EXPECT_EQ(to_grey_bytes(b), (std::vector<std::uint8_t>{0, 255, 255, 0}));
}

}  // namespace
}  // namespace nfiq
