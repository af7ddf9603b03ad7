// Decoding a 600 x 600 print-like image from memory in each format, and its placement on the
// platen: what reading a print costs before extraction starts.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "images/grey_image_codecs.h"
#include "images/grey_image_io.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kSide = 600;

Bytes ridges() {
    Bytes p(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            p[y * kSide + x] = static_cast<std::uint8_t>(
                128 + 100 * std::sin(0.7 * std::hypot(x - 300.0, y - 280.0)));
    return p;
}

Bytes png_file() {
    Bytes out;
    images::codec::encode_png(ridges(), kSide, kSide, 1, out);
    return out;
}

Bytes pgm_file() {
    const std::string header = "P5\n600 600\n255\n";
    Bytes f(header.begin(), header.end());
    const Bytes p = ridges();
    f.insert(f.end(), p.begin(), p.end());
    return f;
}

// As the station saves a print: 24-bit, grey in all three channels, bottom-up.
Bytes bmp_file() {
    const Bytes p = ridges();
    const std::uint32_t stride = kSide * 3;
    Bytes f(54 + stride * kSide, 0);
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = (v >> (8 * i)) & 0xff;
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<std::uint32_t>(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kSide);
    put32(22, kSide);
    f[26] = 1;
    f[28] = 24;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            for (int c = 0; c < 3; ++c)
                f[54 + (kSide - 1 - y) * stride + 3 * x + c] = p[y * kSide + x];
    return f;
}

Bytes tiff_file() {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("tvf_bench_" + std::to_string(::getpid()) + ".tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    Bytes p = ridges();
    for (int y = 0; y < kSide; ++y) TIFFWriteScanline(tif, p.data() + y * kSide, y, 0);
    TIFFClose(tif);
    std::ifstream in(path, std::ios::binary);
    Bytes f((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(path);
    return f;
}

void decode(benchmark::State& state, const Bytes& file) {
    for (auto _ : state) {
        images::GreyImage image = images::decode_grey_image(file);
        if (!image.ok()) state.SkipWithError(image.error.c_str());
        benchmark::DoNotOptimize(image.bytes.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DecodePng(benchmark::State& state) {
    decode(state, png_file());
}
void BM_DecodeTiffLzw(benchmark::State& state) {
    decode(state, tiff_file());
}
void BM_DecodeBmp24(benchmark::State& state) {
    decode(state, bmp_file());
}
void BM_DecodePgm(benchmark::State& state) {
    decode(state, pgm_file());
}

void BM_PlaceOnPlaten(benchmark::State& state) {
    images::GreyImage print;
    print.width = 388;
    print.height = 374;
    print.bytes.assign(388 * 374, 90);
    for (auto _ : state) {
        images::GreyImage platen = images::place_on_platen(print);
        benchmark::DoNotOptimize(platen.bytes.data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_DecodePng);
BENCHMARK(BM_DecodeTiffLzw);
BENCHMARK(BM_DecodeBmp24);
BENCHMARK(BM_DecodePgm);
BENCHMARK(BM_PlaceOnPlaten);

}  // namespace

BENCHMARK_MAIN();
