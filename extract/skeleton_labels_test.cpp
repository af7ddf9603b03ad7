#include "extract/skeleton_labels.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>

#include "extract/skeleton_trace.h"
#include "extract/thinning.h"

namespace extract {
namespace {

// A thinned image (1 = skeleton) drawn from straight strokes.
struct Sketch {
    ByteImage img;
    explicit Sketch(int size = 96) : img(size, size, 0) {}
    Sketch& line(int x0, int y0, int x1, int y1) {
        for_each_line_point({x0, y0}, {x1, y1}, [&](Point p) { img.at(p.x, p.y) = 1; });
        return *this;
    }
    Sketch& dot(int x, int y) {
        img.at(x, y) = 1;
        return *this;
    }
    Sketch& repair() {
        ByteImage blocks(img.width() / 8, img.height() / 8, 0);
        repair_and_label_skeleton(img.view(), blocks.view());
        return *this;
    }
    int at(int x, int y) const { return img.at(x, y); }
    // Every labelled pixel other than 0 and 1, by position.
    std::map<std::pair<int, int>, int> features() const {
        std::map<std::pair<int, int>, int> out;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.at(x, y) > 1) out[{x, y}] = img.at(x, y);
        return out;
    }
    int skeleton_pixels() const {
        int n = 0;
        for (std::size_t i = 0; i < img.size(); ++i) n += img.data()[i] != 0;
        return n;
    }
};

using Features = std::map<std::pair<int, int>, int>;

TEST(SkeletonLabels, CrossingNumbersGiveTheFourLabels) {
    // Long strokes, far apart, so no repair touches them.
    Sketch s;
    s.line(12, 14, 60, 14);                       // a ridge: two endings
    s.line(12, 40, 60, 40).line(36, 41, 36, 84);  // a T: one bifurcation, three endings
    s.line(66, 30, 66, 84).line(70, 57, 84, 57);  // not touching
    s.line(74, 20, 74, 50);
    s.line(16, 62, 30, 62);
    s.dot(50, 70);  // isolated: removed
    s.repair();
    const Features want = {
        {{12, 14}, kLabelEnding}, {{60, 14}, kLabelEnding}, {{12, 40}, kLabelEnding},
        {{60, 40}, kLabelEnding}, {{36, 84}, kLabelEnding}, {{36, 40}, kLabelBifurcation},
        {{66, 30}, kLabelEnding}, {{66, 84}, kLabelEnding}, {{70, 57}, kLabelEnding},
        {{84, 57}, kLabelEnding}, {{74, 20}, kLabelEnding}, {{74, 50}, kLabelEnding},
        {{16, 62}, kLabelEnding}, {{30, 62}, kLabelEnding},
    };
    EXPECT_EQ(s.features(), want);
    EXPECT_EQ(s.at(30, 14), kLabelRidge);
    EXPECT_EQ(s.at(36, 60), kLabelRidge);
    EXPECT_EQ(s.at(50, 70), kLabelNone);
}

TEST(SkeletonLabels, APlusIsACrossing) {
    Sketch s;
    s.line(20, 48, 76, 48).line(48, 20, 48, 47).line(48, 49, 48, 76);
    s.repair();
    EXPECT_EQ(s.at(48, 48), kLabelCrossing);
    EXPECT_EQ(s.at(47, 48), kLabelRidge);
    EXPECT_EQ(s.at(48, 47), kLabelRidge);
    EXPECT_EQ(s.at(20, 48), kLabelEnding);
}

TEST(SkeletonLabels, AShortSideBranchIsRemoved) {
    // A 4-pixel branch hanging from a long ridge: the junction becomes plain ridge.
    Sketch s;
    s.line(12, 40, 80, 40).line(46, 41, 46, 44);
    s.repair();
    const Features want = {{{12, 40}, kLabelEnding}, {{80, 40}, kLabelEnding}};
    EXPECT_EQ(s.features(), want);
    EXPECT_EQ(s.at(46, 40), kLabelRidge);
    for (int y = 41; y <= 44; ++y) EXPECT_EQ(s.at(46, y), kLabelNone);
}

TEST(SkeletonLabels, FacingEndingsAreJoinedUnlessARidgeRunsBetween) {
    // Two collinear ridges with a gap of 6 pixels between their ends (42 and 48).
    Sketch open;
    open.line(12, 40, 42, 40).line(48, 40, 80, 40);
    open.repair();
    for (int x = 12; x <= 80; ++x) EXPECT_NE(open.at(x, 40), kLabelNone) << x;
    const Features joined = {{{12, 40}, kLabelEnding}, {{80, 40}, kLabelEnding}};
    EXPECT_EQ(open.features(), joined);

    // A third ridge crossing the gap keeps the two apart.
    Sketch blocked;
    blocked.line(12, 40, 42, 40).line(48, 40, 80, 40).line(45, 14, 45, 80);
    blocked.repair();
    EXPECT_EQ(blocked.at(42, 40), kLabelEnding);
    EXPECT_EQ(blocked.at(48, 40), kLabelEnding);
    for (int x = 43; x <= 47; ++x) {
        if (x != 45) {
            EXPECT_EQ(blocked.at(x, 40), kLabelNone) << x;
        }
    }
}

TEST(SkeletonLabels, AFacingEndingCloserToTheOtherSideTakesTheBridge) {
    // E (30, 40) and F (38, 40) face each other 8 pixels apart, but G (34, 43), on a ridge
    // running left below E's, faces F from 5 pixels. E's block comes first (it holds one
    // ending, F and G's block two): F's nearest facing ending is G, so E is not joined; F is
    // joined to G later, and E stays an ending.
    Sketch s;
    s.line(12, 40, 30, 40).line(38, 40, 80, 40).line(12, 43, 34, 43);
    s.repair();
    EXPECT_EQ(s.at(30, 40), kLabelEnding);
    for (int x = 31; x <= 37; ++x) EXPECT_EQ(s.at(x, 40), kLabelNone) << x;
    EXPECT_EQ(s.at(38, 40), kLabelRidge);
    EXPECT_EQ(s.at(34, 43), kLabelRidge);
}

TEST(SkeletonLabels, EndingsSideBySidePointingTheSameWayAreNotJoined) {
    Sketch s;
    s.line(12, 40, 50, 40).line(12, 46, 50, 46);
    s.repair();
    const Features want = {{{12, 40}, kLabelEnding},
                           {{50, 40}, kLabelEnding},
                           {{12, 46}, kLabelEnding},
                           {{50, 46}, kLabelEnding}};
    EXPECT_EQ(s.features(), want);
}

TEST(SkeletonLabels, ABridgeBetweenNeighbouringRidgesIsRemoved) {
    // Two parallel ridges joined by a short rung: both T junctions dissolve.
    Sketch s;
    s.line(12, 40, 80, 40).line(12, 47, 80, 47).line(46, 41, 46, 46);
    s.repair();
    const Features want = {{{12, 40}, kLabelEnding},
                           {{80, 40}, kLabelEnding},
                           {{12, 47}, kLabelEnding},
                           {{80, 47}, kLabelEnding}};
    EXPECT_EQ(s.features(), want);
    EXPECT_EQ(s.at(46, 40), kLabelRidge);
    EXPECT_EQ(s.at(46, 47), kLabelRidge);
    for (int y = 41; y <= 46; ++y) EXPECT_EQ(s.at(46, y), kLabelNone) << y;
}

TEST(SkeletonLabels, ASmallLoopLosesOneSide) {
    // A ridge splits at (40, 40) and joins again at (46, 40); both sides are 7 points long, so
    // the later-found lower side goes and both junctions become plain ridge.
    Sketch s;
    s.line(12, 40, 40, 40).line(41, 39, 42, 38).line(43, 38, 44, 38).line(45, 39, 46, 40);
    s.line(41, 41, 42, 42).line(43, 42, 44, 42).line(45, 41, 46, 40).line(47, 40, 80, 40);
    s.repair();
    const Features want = {{{12, 40}, kLabelEnding}, {{80, 40}, kLabelEnding}};
    EXPECT_EQ(s.features(), want);
    EXPECT_EQ(s.at(40, 40), kLabelRidge);
    EXPECT_EQ(s.at(46, 40), kLabelRidge);
    EXPECT_EQ(s.at(43, 38), kLabelRidge);
    for (int x = 41; x <= 45; ++x)
        for (int y = 41; y <= 42; ++y) EXPECT_EQ(s.at(x, y), kLabelNone) << x << "," << y;
}

TEST(SkeletonLabels, AJunctionNextToACrossingIsCutOut) {
    // B (39, 50) has branches up (to a Y at (39, 43), which gives it a score), left, and down-
    // right, whose first pixel is the crossing X (40, 51) of two diagonal ridges. B and its
    // 3 x 3 neighbourhood go, and so do the neighbourhoods of its three branch pixels: the
    // upward and left branches now end at (39, 47) and (36, 50), X's lower-right arm at
    // (42, 53); X's other two arms face each other across the hole and are bridged again.
    Sketch s;
    s.line(39, 50, 39, 43).line(40, 42, 59, 23).line(38, 42, 19, 23);  // up, and the Y's arms
    s.line(38, 50, 12, 50);                                            // left
    s.dot(40, 51).line(41, 50, 60, 31).line(41, 52, 60, 71).line(39, 52, 20, 71);  // X
    s.repair();
    for (auto [x, y] : {std::pair{39, 50}, {39, 49}, {39, 48}, {38, 50}, {37, 50}, {41, 52}})
        EXPECT_EQ(s.at(x, y), kLabelNone) << x << "," << y;
    EXPECT_EQ(s.at(39, 47), kLabelEnding);
    EXPECT_EQ(s.at(36, 50), kLabelEnding);
    EXPECT_EQ(s.at(42, 53), kLabelEnding);
    EXPECT_EQ(s.at(39, 43), kLabelBifurcation);
    for (auto [x, y] : {std::pair{41, 50}, {40, 51}, {39, 52}})
        EXPECT_EQ(s.at(x, y), kLabelRidge) << x << "," << y;
    for (const auto& [p, label] : s.features()) EXPECT_NE(label, kLabelCrossing);
}

TEST(SkeletonLabels, ABranchAlongTheRidgeToAnotherJunctionStays) {
    // A junction with branches right, up and down, where only the upward branch reaches
    // another junction (a Y opening upwards): the upward branch is not perpendicular to both
    // others and its differences add up to more than 210, so everything stays.
    Sketch s;
    s.line(48, 60, 84, 60);  // the junction and its right branch
    s.line(48, 61, 48, 86);  // down
    s.line(48, 54, 48, 59);  // up, to the Y at (48, 53)
    s.line(48, 53, 48, 53).line(49, 52, 68, 33).line(47, 52, 28, 33);
    s.repair();
    const Features want = {{{48, 60}, kLabelBifurcation}, {{48, 53}, kLabelBifurcation},
                           {{84, 60}, kLabelEnding},      {{48, 86}, kLabelEnding},
                           {{68, 33}, kLabelEnding},      {{28, 33}, kLabelEnding}};
    EXPECT_EQ(s.features(), want);
}

TEST(SkeletonLabels, AngleBetweenPoints) {
    struct Case {
        Point to;
        int degrees;
    };
    const Case cases[] = {{{0, 0}, 0},     {{5, 0}, 0},   {{-5, 0}, 180}, {{0, 10}, 87},
                          {{0, -10}, -87}, {{0, 31}, 90}, {{7, 7}, 45},   {{-7, -7}, -135},
                          {{7, -7}, -45},  {{-7, 7}, 135}};
    for (const Case& c : cases)
        EXPECT_EQ(angle_between({0, 0}, c.to), c.degrees) << c.to.x << "," << c.to.y;
}

TEST(SkeletonLabels, OuterFrameIsClearedAndLabelsAreTheFiveCodes) {
    // Thinned noise at the padded sizes the frame makes, from the smallest up, plus skeleton
    // pixels put into the frame: whatever comes in stays inside its buffer (the sanitizers
    // watch), leaves only the five labels and an empty frame of 8 pixels.
    std::mt19937 rng(5);
    for (int w = 16; w <= 64; w += 16)
        for (int h = 16; h <= 72; h += 8) {
            ByteImage img(w, h, 200);
            for (std::size_t i = 0; i < img.size(); ++i)
                if (rng() % 3 == 0) img.data()[i] = 0;
            thin_ridges(img.view());
            for (int x = 0; x < w; ++x) img.at(x, 3) = 1;
            for (int y = 0; y < h; ++y) img.at(w - 2, y) = 1;
            ByteImage blocks(w / 8, h / 8, 0);
            repair_and_label_skeleton(img.view(), blocks.view());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int v = img.at(x, y);
                    ASSERT_TRUE(v == 0 || v == 1 || v == 3 || v == 5 || v == 9) << v;
                    if (x < 8 || y < 8 || x >= w - 8 || y >= h - 8) {
                        ASSERT_EQ(v, 0) << x << "," << y << " in " << w << "x" << h;
                    }
                }
        }
}

}  // namespace
}  // namespace extract
