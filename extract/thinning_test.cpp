#include "extract/thinning.h"

#include <gtest/gtest.h>

#include <queue>
#include <set>
#include <utility>
#include <vector>

namespace extract {
namespace {

using Pixel = std::pair<int, int>;  // (x, y)

struct Rect {
    int x0, y0, x1, y1;  // inclusive
};

ByteImage binary_with_ridges(int w, int h, std::initializer_list<Rect> ridges) {
    ByteImage img(w, h, 200);
    for (const Rect& r : ridges)
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x) img.at(x, y) = 0;
    return img;
}

std::set<Pixel> skeleton_of(const ByteImage& img) {
    std::set<Pixel> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            EXPECT_LE(img.at(x, y), 1) << "at " << x << "," << y;
            if (img.at(x, y) == 1) out.insert({x, y});
        }
    return out;
}

std::set<Pixel> row_run(int y, int x0, int x1) {
    std::set<Pixel> out;
    for (int x = x0; x <= x1; ++x) out.insert({x, y});
    return out;
}

std::set<Pixel> column_run(int x, int y0, int y1) {
    std::set<Pixel> out;
    for (int y = y0; y <= y1; ++y) out.insert({x, y});
    return out;
}

TEST(Thinning, SmallRidgesGiveKnownSkeletons) {
    struct Case {
        const char* name;
        Rect ridge;
        std::set<Pixel> skeleton;
    };
    const Case cases[] = {
        {"3 rows by 20 columns", {10, 14, 29, 16}, row_run(15, 11, 28)},
        {"4 columns by 10 rows", {18, 10, 21, 19}, column_run(20, 11, 18)},
        {"single pixel", {20, 20, 20, 20}, {{20, 20}}},
        {"2 x 2 block", {20, 20, 21, 21}, {{21, 20}, {21, 21}}},
    };
    for (const Case& c : cases) {
        ByteImage img = binary_with_ridges(40, 40, {c.ridge});
        thin_ridges(img.view());
        EXPECT_EQ(skeleton_of(img), c.skeleton) << c.name;
    }
}

TEST(Thinning, RidgePixelsOutsideTheWorkingRectangleAreNotSkeleton) {
    // Binarisation leaves the outer frame at 200; whatever is there ends as 0, and a ridge
    // touching the frame is thinned only inside the rectangle.
    ByteImage img = binary_with_ridges(32, 32, {{8, 15, 23, 17}});
    thin_ridges(img.view());
    for (const Pixel& p : skeleton_of(img)) {
        EXPECT_GE(p.first, 8);
        EXPECT_LE(p.first, 23);
        EXPECT_GE(p.second, 8);
        EXPECT_LE(p.second, 23);
    }
}

// A one-pixel skeleton has no 2 x 2 square of skeleton pixels.
bool has_square(const std::set<Pixel>& s) {
    for (const Pixel& p : s)
        if (s.count({p.first + 1, p.second}) && s.count({p.first, p.second + 1}) &&
            s.count({p.first + 1, p.second + 1}))
            return true;
    return false;
}

bool connected(const std::set<Pixel>& s) {
    if (s.empty()) return true;
    std::set<Pixel> seen{*s.begin()};
    std::queue<Pixel> todo;
    todo.push(*s.begin());
    while (!todo.empty()) {
        const Pixel p = todo.front();
        todo.pop();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Pixel q{p.first + dx, p.second + dy};
                if (s.count(q) && seen.insert(q).second) todo.push(q);
            }
    }
    return seen.size() == s.size();
}

// Bars thick enough that peeling takes close to, exactly or more than 100 iterations: the marks
// of kept and peeled pixels must not run into each other. Away from its ends a bar of height h
// thins to the one row at top + h / 2, whatever the number of iterations.
TEST(Thinning, ThickBarsThinToTheirMiddleRowWhateverTheIterationCount) {
    const int heights[] = {3, 20, 197, 198, 199, 200, 201, 221};
    for (int h : heights) {
        constexpr int kTop = 12;
        constexpr int kLeft = 12;
        constexpr int kLength = 480;
        const int w = kLeft + kLength + 12;
        const int img_h = (kTop + h + 12 + 7) / 8 * 8;
        ByteImage img =
            binary_with_ridges(w, img_h, {{kLeft, kTop, kLeft + kLength - 1, kTop + h - 1}});
        thin_ridges(img.view());
        const std::set<Pixel> skeleton = skeleton_of(img);
        EXPECT_FALSE(has_square(skeleton)) << "height " << h;
        EXPECT_TRUE(connected(skeleton)) << "height " << h;
        const int middle = kTop + h / 2;
        for (int x = kLeft + h; x < kLeft + kLength - h; ++x)
            for (int y = 0; y < img_h; ++y)
                ASSERT_EQ(img.at(x, y), y == middle ? 1 : 0)
                    << "height " << h << " at " << x << "," << y;
    }
}

TEST(Thinning, WideBlobEndsAsAThinConnectedSkeletonInsideIt) {
    constexpr Rect kBlob{12, 12, 251, 251};  // 240 x 240: about 120 peeling iterations
    ByteImage img = binary_with_ridges(264, 264, {kBlob});
    thin_ridges(img.view());
    const std::set<Pixel> skeleton = skeleton_of(img);
    ASSERT_FALSE(skeleton.empty());
    EXPECT_FALSE(has_square(skeleton));
    EXPECT_TRUE(connected(skeleton));
    EXPECT_LT(skeleton.size(), 4u * 240u);
    for (const Pixel& p : skeleton) {
        EXPECT_GE(p.first, kBlob.x0);
        EXPECT_LE(p.first, kBlob.x1);
        EXPECT_GE(p.second, kBlob.y0);
        EXPECT_LE(p.second, kBlob.y1);
    }
}

TEST(Thinning, EveryPaddedSizeFromTheSmallestStaysInsideItsBuffer) {
    // The frame pads to multiples of 8 from 16 up; an all-ridge image is the worst case for
    // the neighbour reads (the sanitizers watch the bounds).
    for (int w = 16; w <= 40; w += 8)
        for (int h = 16; h <= 40; h += 8) {
            ByteImage img(w, h, 0);
            thin_ridges(img.view());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) ASSERT_LE(img.at(x, y), 1);
        }
}

TEST(Thinning, CornerCleanUpRemovesCornersAndTees) {
    struct Case {
        const char* name;
        std::vector<Pixel> in;
        std::set<Pixel> out;
    };
    // Examined in raster order, so an earlier removal changes what later pixels see.
    const Case cases[] = {
        {"L corner loses its corner pixel", {{10, 10}, {11, 10}, {10, 11}}, {{11, 10}, {10, 11}}},
        {"T junction loses its centre",
         {{9, 10}, {10, 10}, {11, 10}, {10, 11}},
         {{9, 10}, {11, 10}, {10, 11}}},
        {"diagonal line stays", {{9, 9}, {10, 10}, {11, 11}}, {{9, 9}, {10, 10}, {11, 11}}},
        {"straight line stays", {{9, 10}, {10, 10}, {11, 10}}, {{9, 10}, {10, 10}, {11, 10}}},
    };
    for (const Case& c : cases) {
        ByteImage img(24, 24, 0);
        for (const Pixel& p : c.in) img.at(p.first, p.second) = 1;
        clean_skeleton_corners(img.view(), 0, 0, 23, 23);
        EXPECT_EQ(skeleton_of(img), c.out) << c.name;
    }
}

}  // namespace
}  // namespace extract
