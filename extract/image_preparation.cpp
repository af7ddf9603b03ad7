#include "extract/image_preparation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace extract {

namespace {
constexpr std::uint8_t kWhite = 255;
constexpr int kCrossDivisor = 6;
}  // namespace

void cross_smooth(MutableByteView image) {
    const int w = image.width;
    const int h = image.height;
    if (w < 3 || h < 3) return;
    // The result of row y waits in `pending` until row y + 1 has been computed, so every
    // computation reads unsmoothed rows.
    std::vector<std::uint8_t> pending(static_cast<std::size_t>(w), kWhite);
    std::vector<std::uint8_t> current(static_cast<std::size_t>(w), kWhite);
    for (int y = 1; y <= h - 2; ++y) {
        const std::uint8_t* up = image.row(y - 1);
        const std::uint8_t* mid = image.row(y);
        const std::uint8_t* down = image.row(y + 1);
        for (int x = 1; x <= w - 2; ++x) {
            const int sum = up[x] + mid[x - 1] + 2 * mid[x] + mid[x + 1] + down[x];
            current[x] = static_cast<std::uint8_t>(sum / kCrossDivisor);
        }
        if (y > 1) std::memcpy(image.row(y - 1), pending.data(), pending.size());
        pending.swap(current);
    }
    std::memcpy(image.row(h - 2), pending.data(), pending.size());
}

void equalise_half_strength(MutableByteView image) {
    const std::int64_t n = static_cast<std::int64_t>(image.width) * image.height;
    if (n == 0) return;
    // Four partial histograms, so that runs of one grey value (the white around a finger) do not
    // make every increment wait for the one before.
    std::array<std::array<std::int64_t, 256>, 4> partial{};
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.row(y);
        int x = 0;
        for (; x + 4 <= image.width; x += 4) {
            ++partial[0][row[x]];
            ++partial[1][row[x + 1]];
            ++partial[2][row[x + 2]];
            ++partial[3][row[x + 3]];
        }
        for (; x < image.width; ++x) ++partial[0][row[x]];
    }
    std::array<std::int64_t, 256> histogram{};
    for (int v = 0; v < 256; ++v) {
        histogram[v] = partial[0][v] + partial[1][v] + partial[2][v] + partial[3][v];
    }
    std::array<std::uint8_t, 256> lut{};
    std::int64_t cumulative = 0;
    for (int v = 0; v < 256; ++v) {
        cumulative += histogram[v];
        const int equalised = static_cast<int>(cumulative * 255 / n) + 1;  // 1..256
        lut[v] = static_cast<std::uint8_t>(std::clamp(v + (equalised - v) / 2, 0, 255));
    }
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* row = image.row(y);
        for (int x = 0; x < image.width; ++x) row[x] = lut[row[x]];
    }
}

void pad_image(ByteView image, int margin_x, int margin_y, MutableByteView padded) {
    for (int y = 0; y < padded.height; ++y) std::memset(padded.row(y), kWhite, padded.width);
    for (int y = image.height - 1; y >= 0; --y) {
        std::memcpy(padded.row(margin_y + y) + margin_x, image.row(y), image.width);
    }
}

void decimate(ByteView padded, MutableByteView half) {
    for (int y = 0; y < half.height; ++y) {
        const std::uint8_t* src = padded.row(2 * y);
        std::uint8_t* dst = half.row(y);
        for (int x = 0; x < half.width; ++x) dst[x] = src[2 * x];
    }
}

}  // namespace extract
