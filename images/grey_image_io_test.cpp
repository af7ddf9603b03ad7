#include "images/grey_image_io.h"

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace images {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// ---- Fixture builders ---------------------------------------------------------------------

void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = v & 0xff;
    b[at + 1] = (v >> 8) & 0xff;
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xff;
}

struct Rgb {
    std::uint8_t r, g, b;
};

// A BMP with a 40-byte header. rows[y] are the pixels of image row y (top first); for palette
// images they are indexes. Rows are stored bottom-up unless top_down.
Bytes make_bmp(int bits, int width, const std::vector<std::vector<std::uint32_t>>& rows,
               const std::vector<Rgb>& palette = {}, bool top_down = false,
               std::uint32_t compression = 0, std::vector<std::uint32_t> masks = {}) {
    const int height = static_cast<int>(rows.size());
    const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    const std::size_t offset = 54 + 4 * palette.size() + 4 * masks.size();
    Bytes b(offset + stride * height, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    put32(b, 10, static_cast<std::uint32_t>(offset));
    put32(b, 14, 40);
    put32(b, 18, static_cast<std::uint32_t>(width));
    put32(b, 22, static_cast<std::uint32_t>(top_down ? -height : height));
    put16(b, 26, 1);
    put16(b, 28, static_cast<std::uint32_t>(bits));
    put32(b, 30, compression);
    put32(b, 46, static_cast<std::uint32_t>(palette.size()));
    for (std::size_t i = 0; i < masks.size(); ++i) put32(b, 54 + 4 * i, masks[i]);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const std::size_t at = 54 + 4 * masks.size() + 4 * i;
        b[at] = palette[i].b;
        b[at + 1] = palette[i].g;
        b[at + 2] = palette[i].r;
    }
    for (int y = 0; y < height; ++y) {
        const int file_row = top_down ? y : height - 1 - y;
        std::uint8_t* row = b.data() + offset + stride * file_row;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = rows[y][x];
            if (bits < 8) {
                const int bit = x * bits;
                row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - bits - bit % 8));
            } else {
                for (int k = 0; k < bits / 8; ++k) row[x * bits / 8 + k] = (v >> (8 * k)) & 0xff;
            }
        }
    }
    return b;
}

std::uint32_t bgr(Rgb c) {
    return c.b | (c.g << 8) | (c.r << 16);
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct PngShape {
    int colour_type;
    int bit_depth;
    bool interlaced;
    int width;
    int height;
};

// The C++ objects of make_png live here, outside the function that calls setjmp.
struct PngFixture {
    const PngShape* shape = nullptr;
    Bytes out;
    std::vector<png_bytep> rows;
    bool failed = false;
};

extern "C" void test_png_write(png_structp png, png_bytep data, std::size_t n) {
    auto* f = static_cast<PngFixture*>(png_get_io_ptr(png));
    f->out.insert(f->out.end(), data, data + n);
}
extern "C" void test_png_flush(png_structp) {}

void write_png_fixture(PngFixture& f) {
    const PngShape& shape = *f.shape;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        f.failed = true;
        return;
    }
    png_set_write_fn(png, &f, test_png_write, test_png_flush);
    png_set_IHDR(png, info, shape.width, shape.height, shape.bit_depth, shape.colour_type,
                 shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = {{255, 0, 0}, {0, 0, 255}};
    if (shape.colour_type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 2);
    png_write_info(png, info);
    png_write_image(png, f.rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

// Writes any PNG kind libpng can write, for decoder fixtures the station's writer never makes.
// samples are the packed rows as libpng expects them.
Bytes make_png(const PngShape& shape, const Bytes& samples) {
    PngFixture f;
    f.shape = &shape;
    const std::size_t row_bytes = samples.size() / shape.height;
    for (int y = 0; y < shape.height; ++y)
        f.rows.push_back(const_cast<png_bytep>(samples.data()) + row_bytes * y);
    write_png_fixture(f);
    EXPECT_FALSE(f.failed) << "fixture PNG could not be written";
    return f.out;
}

class TempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("tvf_images_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path path(const std::string& name) const { return dir_ / name; }

    fs::path write(const std::string& name, const Bytes& bytes) const {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    static Bytes read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    // A TIFF written through libtiff: samples packed as the tags describe.
    fs::path write_tiff(const std::string& name, int width, int height, int samples_per_pixel,
                        int bits, int photometric, const Bytes& samples,
                        const std::vector<std::uint16_t>& colour_map = {}, bool alpha = false) {
        const fs::path p = path(name);
        TIFF* tif = TIFFOpen(p.c_str(), "w");
        EXPECT_NE(tif, nullptr);
        if (tif == nullptr) return p;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples_per_pixel);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        if (alpha) {
            std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        if (!colour_map.empty()) {
            const std::size_t n = colour_map.size() / 3;
            TIFFSetField(tif, TIFFTAG_COLORMAP, colour_map.data(), colour_map.data() + n,
                         colour_map.data() + 2 * n);
        }
        const std::size_t row_bytes = samples.size() / height;
        Bytes row(row_bytes);
        for (int y = 0; y < height; ++y) {
            std::memcpy(row.data(), samples.data() + row_bytes * y, row_bytes);
            EXPECT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
        }
        TIFFClose(tif);
        return p;
    }

    fs::path dir_;
};

void expect_image(const GreyImage& image, int width, int height, const Bytes& bytes) {
    ASSERT_TRUE(image.ok()) << image.error;
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_EQ(image.bytes, bytes);
}

void expect_failure(const GreyImage& image, const std::string& words) {
    EXPECT_FALSE(image.ok());
    EXPECT_NE(image.error.find(words), std::string::npos)
        << "error \"" << image.error << "\" lacks \"" << words << "\"";
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_TRUE(image.bytes.empty());
}

// A 7 x 5 gradient: odd sizes catch stride and padding mistakes.
Bytes gradient(int width, int height) {
    Bytes b(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 37 % 256);
    return b;
}

// The colours every colour format is checked with, and their grey by the luma rule.
const Rgb kColours[] = {{255, 0, 0}, {0, 255, 0},     {0, 0, 255},  {255, 255, 255},
                        {0, 0, 0},   {128, 128, 128}, {10, 200, 30}};
const Bytes kColourGreys = {76, 150, 29, 255, 0, 128, 124};

// ---- Round trips and format variants -----------------------------------------------------

TEST_F(TempDir, WrittenFilesReadBackUnchanged) {
    const Bytes pixels = gradient(7, 5);
    struct Case {
        const char* name;
        std::string (*write)(const fs::path&, std::span<const std::uint8_t>, int, int);
    };
    for (const Case& c : {Case{"a.png", write_png_grey}, Case{"a.pgm", write_pgm}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.write(path(c.name), pixels, 7, 5), "");
        expect_image(read_grey_image(path(c.name)), 7, 5, pixels);
    }
    ASSERT_EQ(write_raw(path("a.raw"), pixels, 7, 5), "");
    EXPECT_EQ(fs::file_size(path("a.raw")), 35u);
    expect_image(read_raw_grey_image(path("a.raw"), 7, 5), 7, 5, pixels);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3)
        << "a temporary file was left behind";
}

TEST_F(TempDir, EveryColourFormatUsesTheLumaRule) {
    const int n = static_cast<int>(std::size(kColours));
    Bytes rgb;
    std::vector<std::uint32_t> row24;
    for (const Rgb& c : kColours) {
        rgb.insert(rgb.end(), {c.r, c.g, c.b});
        row24.push_back(bgr(c));
    }
    ASSERT_EQ(write_png_rgb(path("rgb.png"), rgb, n, 1), "");
    const fs::path tiff = write_tiff("rgb.tif", n, 1, 3, 8, PHOTOMETRIC_RGB, rgb);
    const std::vector<Rgb> palette(std::begin(kColours), std::end(kColours));
    std::vector<std::uint32_t> indexes(n);
    for (int i = 0; i < n; ++i) indexes[i] = static_cast<std::uint32_t>(i);

    const std::pair<const char*, fs::path> files[] = {
        {"PNG RGB", path("rgb.png")},
        {"TIFF RGB", tiff},
        {"BMP 24-bit", write("24.bmp", make_bmp(24, n, {row24}))},
        {"BMP 32-bit", write("32.bmp", make_bmp(32, n, {row24}))},
        {"BMP 8-bit palette", write("8.bmp", make_bmp(8, n, {indexes}, palette))},
    };
    for (const auto& [what, file] : files) {
        SCOPED_TRACE(what);
        expect_image(read_grey_image(file), n, 1, kColourGreys);
    }
}

TEST_F(TempDir, BmpLayouts) {
    // 3 x 2: bottom-up and top-down, every supported depth, give the same picture.
    const std::vector<Rgb> grey_palette = {
        {0, 0, 0}, {90, 90, 90}, {200, 200, 200}, {255, 255, 255}};
    const std::vector<std::vector<std::uint32_t>> indexes = {{0, 1, 2}, {3, 2, 1}};
    const Bytes expected = {0, 90, 200, 255, 200, 90};
    std::vector<std::vector<std::uint32_t>> direct(2, std::vector<std::uint32_t>(3));
    std::vector<std::vector<std::uint32_t>> swapped(2, std::vector<std::uint32_t>(3));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const std::uint8_t g = grey_palette[indexes[y][x]].r;
            direct[y][x] = bgr({g, g, g});
            swapped[y][x] = static_cast<std::uint32_t>(g) << 24;  // grey in the top byte
        }
    const std::pair<const char*, Bytes> cases[] = {
        {"8-bit bottom-up", make_bmp(8, 3, indexes, grey_palette)},
        {"8-bit top-down", make_bmp(8, 3, indexes, grey_palette, true)},
        {"4-bit", make_bmp(4, 3, indexes, grey_palette)},
        {"24-bit padded rows", make_bmp(24, 3, direct)},
        {"24-bit top-down", make_bmp(24, 3, direct, {}, true)},
        {"32-bit bit fields",
         make_bmp(32, 3, swapped, {}, false, 3, {0xff000000u, 0xff000000u, 0xff000000u})},
    };
    for (const auto& [what, file] : cases) {
        SCOPED_TRACE(what);
        expect_image(decode_grey_image(file), 3, 2, expected);
    }
    // 1-bit: nine pixels cross a byte boundary.
    const std::vector<std::vector<std::uint32_t>> bits = {{1, 0, 1, 1, 0, 0, 1, 0, 1}};
    expect_image(decode_grey_image(make_bmp(1, 9, bits, {{0, 0, 0}, {255, 255, 255}})), 9, 1,
                 {255, 0, 255, 255, 0, 0, 255, 0, 255});
}

TEST(GreyImageDecode, PgmVariants) {
    const std::pair<const char*, Bytes> cases[] = {
        {"P5", text("P5\n3 2\n255\n") + Bytes{0, 90, 200, 255, 200, 90}},
        {"P2 with comments", text("P2\n# made by hand\n3 2 # size\n255\n0 90 200\n255 200 90\n")},
        {"P2 maximum 15", text("P2 3 2 15 0 5 10 15 10 5")},
        {"P5 16-bit", text("P5 3 2 65535\n") +
                          Bytes{0, 0, 0x5a, 0x5a, 0xc8, 0xc8, 0xff, 0xff, 0xc8, 0xc8, 0x5a, 0x5a}},
    };
    const Bytes expected = {0, 90, 200, 255, 200, 90};
    const Bytes expected_15 = {0, 85, 170, 255, 170, 85};
    for (const auto& [what, file] : cases) {
        SCOPED_TRACE(what);
        expect_image(decode_grey_image(file), 3, 2,
                     std::string(what) == "P2 maximum 15" ? expected_15 : expected);
    }
}

TEST(GreyImageDecode, PngKinds) {
    struct Case {
        const char* what;
        PngShape shape;
        Bytes samples;
        Bytes expected;
    };
    const Case cases[] = {
        {"grey 1-bit", {PNG_COLOR_TYPE_GRAY, 1, false, 3, 1}, {0b10100000}, {255, 0, 255}},
        {"grey 16-bit",
         {PNG_COLOR_TYPE_GRAY, 16, false, 2, 1},
         {0xff, 0xff, 0x80, 0x00},
         {255, 128}},
        {"grey with alpha over white",
         {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 3, 1},
         {0, 255, 0, 0, 0, 128},
         {0, 255, 127}},
        {"RGBA", {PNG_COLOR_TYPE_RGBA, 8, false, 2, 1}, {255, 0, 0, 255, 0, 0, 255, 0}, {76, 255}},
        {"palette", {PNG_COLOR_TYPE_PALETTE, 8, false, 2, 1}, {0, 1}, {76, 29}},
        {"interlaced",
         {PNG_COLOR_TYPE_GRAY, 8, true, 3, 3},
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_image(decode_grey_image(make_png(c.shape, c.samples)), c.shape.width, c.shape.height,
                     c.expected);
    }
}

TEST_F(TempDir, TiffKinds) {
    const Bytes grey = {0, 90, 200, 255, 200, 90};
    expect_image(read_grey_image(write_tiff("b.tif", 3, 2, 1, 8, PHOTOMETRIC_MINISBLACK, grey)), 3,
                 2, grey);
    expect_image(read_grey_image(write_tiff("w.tif", 3, 2, 1, 8, PHOTOMETRIC_MINISWHITE, grey)), 3,
                 2, {255, 165, 55, 0, 55, 165});
    Bytes deep;
    for (std::uint8_t g : grey) deep.insert(deep.end(), {g, g});  // 16-bit, native byte order
    expect_image(read_grey_image(write_tiff("16.tif", 3, 2, 1, 16, PHOTOMETRIC_MINISBLACK, deep)),
                 3, 2, grey);
    // Palette of 256 entries, 16 bits each: entry 1 red, entry 2 blue.
    std::vector<std::uint16_t> map(3 * 256, 0);
    map[1] = 0xffff;
    map[2 * 256 + 2] = 0xffff;
    expect_image(
        read_grey_image(write_tiff("p.tif", 3, 1, 1, 8, PHOTOMETRIC_PALETTE, {0, 1, 2}, map)), 3, 1,
        {0, 76, 29});
    // Black with alpha 0, 255 and 128: laid over white (within one step of rounding).
    const GreyImage rgba = read_grey_image(write_tiff(
        "a.tif", 3, 1, 4, 8, PHOTOMETRIC_RGB, {0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 128}, {}, true));
    ASSERT_TRUE(rgba.ok()) << rgba.error;
    EXPECT_EQ(rgba.bytes[0], 255);
    EXPECT_EQ(rgba.bytes[1], 0);
    EXPECT_NEAR(rgba.bytes[2], 127, 1);
}

// ---- Bad input: a clear error, nothing half-decoded ---------------------------------------

Bytes with(Bytes b, std::size_t at, std::uint32_t v32) {
    put32(b, at, v32);
    return b;
}

Bytes cut(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The PNG with its header claiming another size, checksum mended: only the limits can stop it.
Bytes png_claiming(Bytes png, std::uint32_t width, std::uint32_t height) {
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = (width >> (24 - 8 * i)) & 0xff;
        png[20 + i] = (height >> (24 - 8 * i)) & 0xff;
    }
    const std::uint32_t crc = crc32(png.data() + 12, 17);  // chunk type and data
    for (int i = 0; i < 4; ++i) png[29 + i] = (crc >> (24 - 8 * i)) & 0xff;
    return png;
}

// The little-endian TIFF with its first directory claiming another size.
Bytes tiff_claiming(Bytes tif, std::uint32_t width, std::uint32_t height) {
    const std::size_t ifd = tif[4] | (tif[5] << 8) | (tif[6] << 16) | (tif[7] << 24);
    const int entries = tif[ifd] | (tif[ifd + 1] << 8);
    for (int e = 0; e < entries; ++e) {
        const std::size_t at = ifd + 2 + 12 * e;
        const int tag = tif[at] | (tif[at + 1] << 8);
        const int type = tif[at + 2] | (tif[at + 3] << 8);
        if (tag != 256 && tag != 257) continue;
        const std::uint32_t v = tag == 256 ? width : height;
        if (type == 3)
            put16(tif, at + 8, v);
        else
            put32(tif, at + 8, v);
    }
    return tif;
}

TEST_F(TempDir, BadFilesGiveClearErrors) {
    const std::vector<Rgb> palette = {{0, 0, 0}, {255, 255, 255}};
    const Bytes bmp8 = make_bmp(8, 3, {{0, 1, 0}, {1, 0, 1}}, palette);
    const Bytes png = make_png({PNG_COLOR_TYPE_GRAY, 8, false, 64, 64}, gradient(64, 64));
    const fs::path tiff =
        write_tiff("t.tif", 64, 64, 1, 8, PHOTOMETRIC_MINISBLACK, gradient(64, 64));
    const Bytes tif = read(tiff);
    Bytes png_bad_crc = png;
    png_bad_crc[20] ^= 0x01;  // width inside IHDR: the CRC no longer matches
    Bytes tif_bad_ifd = tif;
    put32(tif_bad_ifd, 4, 0x7ffffff0u);  // first directory far beyond the end
    Bytes bmp_huge = with(bmp8, 18, 1000000);
    Bytes bmp_min_height = with(bmp8, 22, 0x80000000u);
    Bytes bmp_16bit = bmp8;
    put16(bmp_16bit, 28, 16);
    Bytes bmp_rle = with(bmp8, 30, 1);
    Bytes bmp_big_palette = with(bmp8, 46, 300);
    Bytes bmp_zero_width = with(bmp8, 18, 0);
    Bytes bmp_bad_header = with(bmp8, 14, 20);
    Bytes bmp_offset_in_header = with(bmp8, 10, 20);
    const Bytes bmp_bad_index = make_bmp(8, 2, {{0, 5}}, palette);

    struct Case {
        const char* what;
        Bytes file;
        const char* words;
    };
    const Case cases[] = {
        {"empty", {}, "empty"},
        {"unknown kind", text("GIF89a......"), "not a PNG, TIFF, BMP or PGM"},
        {"PNG cut inside the pixels", cut(png, png.size() / 2), "PNG: file is truncated"},
        {"PNG signature only", cut(png, 8), "PNG"},
        {"PNG bad header checksum", png_bad_crc, "PNG"},
        {"PNG claiming 5000 x 5000", png_claiming(png, 5000, 5000), "PNG: image too large"},
        {"PNG claiming a width of 100000", png_claiming(png, 100000, 1), "PNG"},
        {"PNG claiming no rows", png_claiming(png, 64, 0), "PNG"},
        {"TIFF cut", cut(tif, tif.size() / 2), "TIFF"},
        {"TIFF header only", cut(tif, 8), "TIFF"},
        {"TIFF directory beyond the end", tif_bad_ifd, "TIFF"},
        {"TIFF claiming 5000 x 5000", tiff_claiming(tif, 5000, 5000), "TIFF: image too large"},
        {"TIFF claiming 65 rows of 64", tiff_claiming(tif, 64, 65), "TIFF"},
        {"BMP header cut", cut(bmp8, 30), "BMP: file is truncated in its header"},
        {"BMP pixels cut", cut(bmp8, bmp8.size() - 5), "BMP: file is truncated"},
        {"BMP huge", bmp_huge, "image too large"},
        {"BMP height of -2^31", bmp_min_height, "image too large"},
        {"BMP zero width", bmp_zero_width, "no pixels"},
        {"BMP 16-bit", bmp_16bit, "16-bit pixels are not supported"},
        {"BMP RLE", bmp_rle, "compression 1 is not supported"},
        {"BMP palette too large", bmp_big_palette, "palette of 300 colours"},
        {"BMP header size", bmp_bad_header, "unknown header of 20 bytes"},
        {"BMP index outside palette", bmp_bad_index, "outside the palette"},
        {"BMP pixels inside the header", bmp_offset_in_header,
         "start at byte 20, inside the header"},
        {"PGM no maximum", text("P5 3 2\n"), "maximum value missing"},
        {"PGM maximum 0", text("P2 1 1 0 0"), "maximum value missing or outside"},
        {"PGM maximum above 65535", text("P2 1 1 70000 0"), "maximum value"},
        {"PGM zero width", text("P5 0 2 255\n"), "no pixels"},
        {"PGM huge", text("P5 16384 16384 255\n"), "image too large"},
        {"PGM wider than any side", text("P5 99999999999 1 255\n"), "width and height"},
        {"PGM P5 cut", text("P5 3 2 255\n") + Bytes{1, 2, 3}, "PGM: file is truncated"},
        {"PGM P5 sample above maximum", text("P5 2 1 100\n") + Bytes{50, 101}, "sample 101"},
        {"PGM P2 sample above maximum", text("P2 2 1 100 50 101"), "sample 1"},
        {"PGM P2 not a number", text("P2 2 1 255 50 x"), "not a number"},
        {"PGM P2 cut", text("P2 4 1 255 1 2 3"), "PGM"},
        {"PGM magic not separated", text("P53 2 255\n"), "no whitespace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_failure(decode_grey_image(c.file), c.words);
        // Through a file the error also names the file.
        const GreyImage from_file = read_grey_image(write("bad", c.file));
        expect_failure(from_file, c.words);
        EXPECT_NE(from_file.error.find(path("bad").string()), std::string::npos) << from_file.error;
    }
}

TEST_F(TempDir, RawNeedsItsExactSize) {
    const Bytes pixels = gradient(4, 3);
    expect_image(decode_raw_grey_image(pixels, 4, 3), 4, 3, pixels);
    expect_failure(decode_raw_grey_image(pixels, 4, 4), "RAW file holds 12 bytes, 4 x 4 needs 16");
    expect_failure(decode_raw_grey_image(pixels, 3, 3), "needs 9");
    expect_failure(decode_raw_grey_image(pixels, 0, 3), "no pixels");
    expect_failure(decode_raw_grey_image(pixels, -4, -3), "no pixels");
    expect_failure(decode_raw_grey_image(pixels, 100000, 1), "image too large");
}

TEST_F(TempDir, UnreadableFilesNameTheFileAndTheReason) {
    const GreyImage missing = read_grey_image(path("missing.png"));
    expect_failure(missing,
                   "cannot open '" + path("missing.png").string() + "': No such file or directory");
    expect_failure(read_raw_grey_image(path("missing.raw"), 2, 2), "No such file");
    expect_failure(read_grey_image(dir_), "cannot read");
}

TEST_F(TempDir, FailedWritesKeepTheOldFile) {
    const Bytes old_pixels = gradient(3, 3);
    ASSERT_EQ(write_pgm(path("keep.pgm"), old_pixels, 3, 3), "");
    const Bytes before = read(path("keep.pgm"));
    const Bytes short_buffer(5, 0);
    for (const std::string& error :
         {write_pgm(path("keep.pgm"), short_buffer, 3, 3),
          write_png_grey(path("keep.pgm"), short_buffer, 3, 3),
          write_png_rgb(path("keep.pgm"), old_pixels, 3, 3),  // 3 bytes a pixel needed
          write_raw(path("keep.pgm"), old_pixels, 0, 9)}) {
        EXPECT_NE(error.find("keep.pgm"), std::string::npos) << error;
    }
    EXPECT_EQ(read(path("keep.pgm")), before);

    const std::string no_folder = write_png_grey(path("no/such/folder.png"), old_pixels, 3, 3);
    EXPECT_NE(no_folder.find("No such file or directory"), std::string::npos) << no_folder;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// The tools' image files keep their rights as the station's saved images do: an existing file
// its mode, a link its target.
TEST_F(TempDir, RewrittenFilesKeepTheirModeAndLinks) {
    const Bytes pixels = gradient(4, 3);
    ASSERT_EQ(write_pgm(path("private.png"), pixels, 4, 3), "");
    fs::permissions(path("private.png"), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(write_png_grey(path("private.png"), pixels, 4, 3), "");
    EXPECT_EQ(fs::status(path("private.png")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    fs::create_symlink("private.png", path("link.png"));
    ASSERT_EQ(write_raw(path("link.png"), pixels, 4, 3), "");
    EXPECT_TRUE(fs::is_symlink(path("link.png")));
    EXPECT_EQ(read(path("private.png")), pixels);
}

// ---- The platen ---------------------------------------------------------------------------

TEST(PlaceOnPlaten, CentresPadsAndCrops) {
    struct Case {
        int width, height;
        int left, top;  // where the image's first column and row land (negative: cropped)
    };
    const Case cases[] = {
        {600, 600, 0, 0}, {100, 50, 250, 275},    {599, 601, 0, 0},
        {1, 1, 299, 299}, {1000, 700, -200, -50}, {601, 3, 0, 298},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        GreyImage image;
        image.width = c.width;
        image.height = c.height;
        image.bytes.resize(static_cast<std::size_t>(c.width) * c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                image.bytes[static_cast<std::size_t>(y) * c.width + x] =
                    static_cast<std::uint8_t>((x + 3 * y) % 250);  // never white
        const GreyImage platen = place_on_platen(image);
        ASSERT_TRUE(platen.ok()) << platen.error;
        ASSERT_EQ(platen.width, kPlatenSide);
        ASSERT_EQ(platen.height, kPlatenSide);
        int mismatches = 0;
        for (int py = 0; py < kPlatenSide; ++py)
            for (int px = 0; px < kPlatenSide; ++px) {
                const int x = px - c.left;
                const int y = py - c.top;
                const bool inside = x >= 0 && x < c.width && y >= 0 && y < c.height;
                const std::uint8_t want =
                    inside ? image.bytes[static_cast<std::size_t>(y) * c.width + x] : kWhite;
                mismatches += platen.bytes[static_cast<std::size_t>(py) * kPlatenSide + px] != want;
            }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(PlaceOnPlaten, PassesErrorsOn) {
    GreyImage failed;
    failed.error = "PNG: file is truncated";
    expect_failure(place_on_platen(failed), "PNG: file is truncated");
    GreyImage inconsistent;
    inconsistent.width = 10;
    inconsistent.height = 10;
    inconsistent.bytes.resize(99);
    expect_failure(place_on_platen(inconsistent), "99 bytes");
}

}  // namespace
}  // namespace images

namespace images {
namespace {

// The real prints: each published PNG, placed on the platen, is the 600 x 600 RAW the station
// sees of it.
TEST(RealPrints, PngOnThePlatenIsTheStationsRaw) {
    const fs::path folder = fs::path(TVF_SHARED_DATA_DIR) / "data" / "FVC2002_DB1_B";
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no real prints at " << folder;
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().string());
        const GreyImage print = read_grey_image(entry.path());
        ASSERT_TRUE(print.ok()) << print.error;
        fs::path raw = entry.path();
        raw.replace_extension(".600.raw");
        const GreyImage expected = read_raw_grey_image(raw, kPlatenSide, kPlatenSide);
        ASSERT_TRUE(expected.ok()) << expected.error;
        const GreyImage platen = place_on_platen(print);
        ASSERT_TRUE(platen.ok()) << platen.error;
        EXPECT_TRUE(platen.bytes == expected.bytes);
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace images
