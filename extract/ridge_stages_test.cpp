// The four ridge stages chained, from grey to labelled skeleton, on noise at the extreme padded
// sizes the frame can make (the sanitizer builds check every access): each stage's own tests
// cover the small sizes one by one.
#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "extract/byte_image.h"
#include "extract/ridge_enhancement.h"
#include "extract/ridge_period_map.h"
#include "extract/skeleton_labels.h"
#include "extract/thinning.h"

namespace extract {
namespace {

TEST(RidgeStages, ExtremePaddedSizesStayInsideTheirBuffers) {
    const std::pair<int, int> sizes[] = {{2064, 16}, {16, 2064}, {2064, 24}, {24, 2064},
                                         {2064, 32}, {32, 2064}, {2064, 40}, {40, 2064},
                                         {16, 16},   {24, 24},   {32, 32},   {616, 616}};
    std::mt19937 rng(9);
    for (const auto& [w, h] : sizes) {
        ByteImage image(w, h, 255), orientation(w / 2, h / 2), classes(w / 8, h / 8);
        ByteImage period(w / 8, h / 8, 0);
        for (int y = 8; y < h - 8; ++y)
            for (int x = 8; x < w - 8; ++x)
                image.at(x, y) = static_cast<std::uint8_t>((y % 9 < 3 ? 40 : 200) + rng() % 40);
        for (std::size_t i = 0; i < orientation.size(); ++i)
            orientation.data()[i] = static_cast<std::uint8_t>(rng() % 8 == 0 ? 128 : rng() % 121);
        for (std::size_t i = 0; i < classes.size(); ++i)
            classes.data()[i] = static_cast<std::uint8_t>(rng() % 9);

        compute_ridge_period_map(image.view(), classes.view(), period.view());
        enhance_and_binarise_ridges(image.view(), orientation.view(), period.view());
        thin_ridges(image.view());
        repair_and_label_skeleton(image.view(), classes.view());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int v = image.at(x, y);
                ASSERT_TRUE(v == 0 || v == 1 || v == 3 || v == 5 || v == 9) << w << "x" << h;
                if (x < 8 || y < 8 || x >= w - 8 || y >= h - 8) {
                    ASSERT_EQ(v, 0) << x << "," << y << " in " << w << "x" << h;
                }
            }
    }
}

}  // namespace
}  // namespace extract
