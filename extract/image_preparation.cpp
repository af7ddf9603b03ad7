// Cross smoothing and equalisation are compiled for every instruction set that Highway compiles
// (foreach_target re-includes this file once per target); padding and decimation once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "extract/image_preparation.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#ifndef EXTRACT_IMAGE_PREPARATION_ONCE
#define EXTRACT_IMAGE_PREPARATION_ONCE
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "extract/image_preparation.h"

namespace extract::preparation_detail {
constexpr std::uint8_t kWhite = 255;
constexpr int kCrossDivisor = 6;
constexpr int kGreyValues = 256;
}  // namespace extract::preparation_detail
#endif  // EXTRACT_IMAGE_PREPARATION_ONCE

HWY_BEFORE_NAMESPACE();
namespace extract::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using namespace preparation_detail;

void CrossSmooth(MutableByteView image) {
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

// Replaces every pixel of a row by lut[pixel]. With vectors: sixteen lookups of 16 entries, one
// for each high nibble, each kept where the pixels' high nibble is its own.
void apply_table(const std::array<std::uint8_t, kGreyValues>& lut, std::uint8_t* row, int n) {
    int x = 0;
#if HWY_TARGET != HWY_SCALAR
    const hn::ScalableTag<std::uint8_t> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    constexpr int kParts = kGreyValues / 16;
    for (; x + lanes <= n; x += lanes) {
        const auto v = hn::LoadU(d, row + x);
        const auto low = hn::And(v, hn::Set(d, 0x0f));
        const auto high = hn::ShiftRight<4>(v);
        auto result = hn::Zero(d);
        for (int part = 0; part < kParts; ++part) {
            const auto table = hn::LoadDup128(d, lut.data() + 16 * part);
            result = hn::IfThenElse(hn::Eq(high, hn::Set(d, static_cast<std::uint8_t>(part))),
                                    hn::TableLookupBytes(table, low), result);
        }
        hn::StoreU(result, d, row + x);
    }
#endif
    for (; x < n; ++x) row[x] = lut[row[x]];
}

void EqualiseHalfStrength(MutableByteView image) {
    const std::int64_t n = static_cast<std::int64_t>(image.width) * image.height;
    if (n == 0) return;
    // Eight partial histograms, so that runs of one grey value (the white around a finger) do
    // not make every increment wait for the one before. A partial counts at most an eighth of
    // the pixels, well within 32 bits.
    constexpr int kPartials = 8;
    std::array<std::array<std::uint32_t, kGreyValues>, kPartials> partial{};
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.row(y);
        int x = 0;
        for (; x + kPartials <= image.width; x += kPartials) {
            for (int k = 0; k < kPartials; ++k) ++partial[k][row[x + k]];
        }
        for (; x < image.width; ++x) ++partial[0][row[x]];
    }
    std::array<std::int64_t, kGreyValues> histogram{};
    for (int v = 0; v < kGreyValues; ++v) {
        for (int k = 0; k < kPartials; ++k) histogram[v] += partial[k][v];
    }
    alignas(16) std::array<std::uint8_t, kGreyValues> lut{};
    std::int64_t cumulative = 0;
    for (int v = 0; v < kGreyValues; ++v) {
        cumulative += histogram[v];
        const int equalised = static_cast<int>(cumulative * 255 / n) + 1;  // 1..256
        lut[v] = static_cast<std::uint8_t>(std::clamp(v + (equalised - v) / 2, 0, 255));
    }
    for (int y = 0; y < image.height; ++y) apply_table(lut, image.row(y), image.width);
}

}  // namespace extract::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace extract {

using namespace preparation_detail;

HWY_EXPORT(CrossSmooth);
HWY_EXPORT(EqualiseHalfStrength);

void cross_smooth(MutableByteView image) {
    HWY_DYNAMIC_DISPATCH(CrossSmooth)(image);
}

void equalise_half_strength(MutableByteView image) {
    HWY_DYNAMIC_DISPATCH(EqualiseHalfStrength)(image);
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
#endif  // HWY_ONCE
