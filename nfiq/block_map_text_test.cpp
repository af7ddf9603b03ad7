/*
 * Checks the text form of block maps in both directions, then runs the file readers over the
 * reference images. The first two tests need no files, while the last is skipped when no reference
 * images are found.
 */
#include "nfiq/block_map_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nfiq/testing/reference_files.h"

namespace nfiq {
namespace {

TEST(BlockMapText, WritesTheTwoCharacterLayoutAndReadsItBack) {
    BlockMap map(3, 2);
    map.values = {-1, 0, 15, 4, 3, -1};
    const std::string text = format_block_map(map);
    EXPECT_EQ(text, "-1  0 15 \n 4  3 -1 \n");
    const std::optional<BlockMap> back = parse_block_map(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->values, map.values);
}

// Covers text without rows, a short second row, and values that are not integers or have
// characters attached.
TEST(BlockMapText, RejectsMalformedText) {
    for (const char* text : {"", "\n\n", " 1  2 \n 3 \n", " 1  x \n", " 1 2z\n", "1.5\n"})
        EXPECT_FALSE(parse_block_map(text)) << '"' << text << '"';
    // Blank lines and a missing final newline are harmless.
    const std::optional<BlockMap> map = parse_block_map("\n 1  2\n\n 3  4");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->values, (std::vector<int>{1, 2, 3, 4}));
}

TEST(ReferenceFiles, ListsTheCorpusWithReadableMaps) {
    const std::vector<testing::ReferenceImage> images = testing::reference_images();
    // Leaving here on an empty list also keeps images[0] valid below.
    if (images.empty()) GTEST_SKIP() << testing::missing_reference_message();
    EXPECT_EQ(images.size(), 100u);
    for (const testing::ReferenceImage& image : images) {
        EXPECT_TRUE(std::filesystem::exists(image.input)) << image.input;
        const std::optional<BlockMap> qm = testing::read_block_map_file(image.output(".qm"));
        ASSERT_TRUE(qm) << image.output(".qm");
        EXPECT_EQ(qm->width, 75);
        EXPECT_EQ(qm->height, 75);
    }
    // A map file must not pass as a raw image of 360000 bytes: 75 rows of 75 values in the written
    // layout take only 75 * 226 = 16950.
    EXPECT_FALSE(testing::read_raw_file(images[0].output(".qm"), 360000));
    EXPECT_FALSE(testing::read_block_map_file(images[0].outputs / "no-such-file.dm"));
}

}  // namespace
}  // namespace nfiq
