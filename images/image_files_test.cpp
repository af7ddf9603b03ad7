#include "images/image_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace images {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t u32(const std::vector<std::uint8_t>& f, int at) {
    return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<std::uint32_t>(f[at + 3]) << 24;
}

class ImageFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tvf_image_files_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        image_.resize(600 * 600);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 600; ++x) image_[y * 600 + x] = static_cast<std::uint8_t>(x ^ y);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    std::vector<std::uint8_t> image_;
};

TEST_F(ImageFiles, BmpIsBottomUpGreyTriplesWithFixedHeader) {
    const fs::path path = dir_ / "print.bmp";
    ASSERT_TRUE(WriteBmp24(path, image_.data(), 600, 600));
    const auto f = read_file(path);
    ASSERT_EQ(f.size(), 54u + 600u * 1800u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(u32(f, 2), f.size());
    EXPECT_EQ(u32(f, 10), 54u);
    EXPECT_EQ(u32(f, 14), 40u);
    EXPECT_EQ(u32(f, 18), 600u);
    EXPECT_EQ(u32(f, 22), 600u);
    EXPECT_EQ(f[26] | f[27] << 8, 1);
    EXPECT_EQ(f[28] | f[29] << 8, 24);
    for (int at = 30; at < 54; at += 4) EXPECT_EQ(u32(f, at), 0u) << at;
    // The first row in the file is the image's bottom row; each pixel is B = G = R = grey.
    const std::uint8_t bottom_left = image_[599 * 600];
    EXPECT_EQ(f[54], bottom_left);
    EXPECT_EQ(f[55], bottom_left);
    EXPECT_EQ(f[56], bottom_left);
    EXPECT_EQ(f[54 + 599 * 1800 + 3 * 5], image_[5]);
}

TEST_F(ImageFiles, BmpRowsArePaddedToFourBytes) {
    const std::uint8_t pixels[] = {77, 1, 2, 3, 4, 5};  // 3 x 2: stride 12, 3 padding bytes
    const auto f = encode_bmp24(pixels, 3, 2);
    ASSERT_EQ(f.size(), 54u + 24u);
    EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + 54, f.begin() + 66),
              (std::vector<std::uint8_t>{3, 3, 3, 4, 4, 4, 5, 5, 5, 0, 0, 0}));
    EXPECT_EQ(f[66], 77);
}

TEST_F(ImageFiles, RawIsTheBytesAsInMemory) {
    const fs::path path = dir_ / "print.raw";
    ASSERT_TRUE(WriteRaw(path, image_.data(), 600, 600));
    EXPECT_EQ(read_file(path), image_);
}

TEST_F(ImageFiles, WriteFailureIsReportedAndLeavesTheOldFile) {
    const WriteResult missing =
        WriteBmp24((dir_ / "missing" / "print.bmp").string(), image_.data(), 600, 600);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.reason, "No such file or directory");
    EXPECT_FALSE(WriteRaw((dir_ / "missing" / "print.raw").string(), image_.data(), 600, 600));

    // A folder that cannot take the new file keeps the old one whole, with no stray temporary.
    const fs::path path = dir_ / "old.raw";
    ASSERT_TRUE(WriteRaw(path.string(), image_.data(), 10, 10));
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    const WriteResult denied = WriteRaw(path.string(), image_.data(), 600, 600);
    fs::permissions(dir_, fs::perms::owner_all);
    if (::geteuid() != 0) {  // root writes anyway
        EXPECT_FALSE(denied.ok);
        EXPECT_EQ(fs::file_size(path), 100u);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST(SaveTarget, ExtensionAloneDecidesFormatAndName) {
    struct Case {
        const char* chosen;
        const char* path;
        ImageFileFormat format;
    };
    const Case cases[] = {
        {"/tmp/print.bmp", "/tmp/print.bmp", ImageFileFormat::Bmp},
        {"/tmp/print.RAW", "/tmp/print.raw", ImageFileFormat::Raw},
        {"/tmp/print.txt", "/tmp/print.bmp", ImageFileFormat::Bmp},
        {"/tmp/finger.jpg", "/tmp/finger.bmp", ImageFileFormat::Bmp},
        {"/tmp/finger", "/tmp/finger.bmp", ImageFileFormat::Bmp},
        {"/tmp/a.b/finger", "/tmp/a.b/finger.bmp", ImageFileFormat::Bmp},
        {"/tmp/two.raw.bmp", "/tmp/two.raw.bmp", ImageFileFormat::Bmp},
        {"relative.Raw", "relative.raw", ImageFileFormat::Raw},
    };
    for (const Case& c : cases) {
        const SaveTarget t = resolve_save_target(c.chosen);
        EXPECT_EQ(t.path, c.path) << c.chosen;
        EXPECT_EQ(t.format, c.format) << c.chosen;
    }
}

}  // namespace
}  // namespace images
