#include "template/core_block.h"

#include <gtest/gtest.h>

#include <vector>

#include "template/finger_template.h"

namespace tmpl {
namespace {

TEST(CoreRotation, TurnsTheCoreDirectionToZero) {
    const std::pair<int, int> cases[] = {{0, 0}, {60, 180}, {-60, 60}, {179, 61}, {-1, 1}, {120, 120}};
    for (const auto& [direction, rotation] : cases) EXPECT_EQ(core_rotation(direction), rotation) << direction;
}

// Distinct orientation codes, so that a sample names the snapshot cell it came from.
std::array<std::uint8_t, kSnapshotSize> numbered_snapshot() {
    std::array<std::uint8_t, kSnapshotSize> s{};
    for (int y = 0; y < kSnapshotRows; ++y)
        for (int x = 0; x < kSnapshotColumns; ++x)
            s[y * kSnapshotColumns + x] = static_cast<std::uint8_t>((x + 31 * y) % 120);
    return s;
}
std::uint8_t snap(const std::array<std::uint8_t, kSnapshotSize>& s, int x, int y) {
    return s[y * kSnapshotColumns + x];
}
std::uint8_t sample(const CoreGrid& g, int v, int u) { return g[v * kCoreGridColumns + u]; }

TEST(SampleCoreGrid, UnrotatedGridCopiesTheSnapshotAroundTheCore) {
    const auto s = numbered_snapshot();
    struct Case {
        int cx, cy;
    };
    // Centred: every cell inside. Off to the right (a 75-block-wide image) or above: outside
    // cells read 127.
    for (const Case c : {Case{15, 18}, Case{37, 18}, Case{15, -5}, Case{0, 35}}) {
        const CoreGrid g = sample_core_grid(s, c.cx, c.cy, 0);
        for (int v = 0; v < kCoreGridRows; ++v)
            for (int u = 0; u < kCoreGridColumns; ++u) {
                const int x = c.cx + u - 15, y = c.cy + v - 18;
                const bool inside = x >= 0 && x < kSnapshotColumns && y >= 0 && y < kSnapshotRows;
                ASSERT_EQ(sample(g, v, u), inside ? snap(s, x, y) : kNoOrientation)
                    << "core " << c.cx << "," << c.cy << " cell " << v << "," << u;
            }
    }
}

TEST(SampleCoreGrid, RotatedGridTurnsPositionsAndOrientations) {
    const auto s = numbered_snapshot();
    {
        // Rotation 60 (a quarter turn): sine 8192, cosine 0, so X = cx + dv and Y = cy - du.
        const CoreGrid g = sample_core_grid(s, 15, 18, 60);
        for (int v = 0; v < kCoreGridRows; ++v)
            for (int u = 0; u < kCoreGridColumns; ++u) {
                const int x = 15 + v - 18, y = 18 - (u - 15);
                const bool inside = x >= 0 && x < kSnapshotColumns && y >= 0 && y < kSnapshotRows;
                ASSERT_EQ(sample(g, v, u), inside ? (snap(s, x, y) + 60) % 120 : kNoOrientation)
                    << v << "," << u;
            }
    }
    {
        // Rotation 20: sine 4095, cosine 7094. One column right of the centre: X = cx +
        // (7094 >> 13) = cx, Y = cy + (-4095 >> 13) = cy - 1 (the shift rounds down).
        const CoreGrid g = sample_core_grid(s, 15, 18, 20);
        EXPECT_EQ(sample(g, 18, 16), (snap(s, 15, 17) + 20) % 120);
        EXPECT_EQ(sample(g, 18, 15), (snap(s, 15, 18) + 20) % 120);
        // The top-left corner: X = 15 + (-180120 >> 13) = -7, outside.
        EXPECT_EQ(sample(g, 0, 0), kNoOrientation);
    }
}

TEST(SampleCoreGrid, BackgroundAndNoDataKeepTheirByte) {
    std::array<std::uint8_t, kSnapshotSize> s{};
    s[18 * kSnapshotColumns + 15] = 128;              // no data
    s[18 * kSnapshotColumns + 16] = kBackgroundBit | 40;  // background, orientation 40
    s[18 * kSnapshotColumns + 14] = 119;
    const CoreGrid g = sample_core_grid(s, 15, 18, 0);
    EXPECT_EQ(sample(g, 18, 15), 128);
    EXPECT_EQ(sample(g, 18, 16), kBackgroundBit | 40);
    EXPECT_EQ(sample(g, 18, 14), 119);
    // A quarter turn (X = 15 + dv, Y = 18 - du) moves the cells and turns the orientation
    // code 119, but the background and no-data bytes arrive unchanged.
    const CoreGrid turned = sample_core_grid(s, 15, 18, 60);
    EXPECT_EQ(sample(turned, 18, 15), 128);
    EXPECT_EQ(sample(turned, 19, 15), kBackgroundBit | 40);
    EXPECT_EQ(sample(turned, 17, 15), (119 + 60) % 120);
}

TEST(OrientationVectors, DoubledAngles) {
    const DirectionTable& dt = direction_table();
    struct Case {
        std::uint8_t sample;
        int c, s;
    };
    const Case cases[] = {
        {0, 8192, 0},
        {30, 0, 8192},
        {60, -8192, 0},
        {90, 0, -8192},
        {128, 8192, 0},  // no data: orientation 0, not a zero vector
        {kBackgroundBit | 40, dt.cosine[80], dt.sine[80]},
        {kNoOrientation, 0, 0},
        {255, 0, 0},
        {125, dt.cosine[10], dt.sine[10]},  // not an orientation code: kept inside the table
    };
    CoreGrid g{};
    for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) g[k] = cases[k].sample;
    CoreField c{}, s{};
    orientation_vectors(g, c, s);
    for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) {
        EXPECT_EQ(c[k], cases[k].c) << int(cases[k].sample);
        EXPECT_EQ(s[k], cases[k].s) << int(cases[k].sample);
    }
}

int at(int v, int u) { return v * kCoreGridColumns + u; }

TEST(WeightField, BellThenInconsistencyBoost) {
    const DescriptorTables& t = descriptor_tables();
    {
        // A uniform field is consistent everywhere: only the bell applies.
        CoreField f;
        f.fill(8192);
        weight_field(f);
        for (int v = 0; v < kCoreGridRows; ++v)
            for (int u = 0; u < kCoreGridColumns; ++u)
                ASSERT_EQ(f[at(v, u)], t.core_window1[v][u] * 64) << v << "," << u;
    }
    {
        // Two opposite vectors side by side at the centre: 85 x 64 = 5440 and -84 x 64 = -5376.
        // Every 5 x 5 window holding both scores ((10816 - 64) x 128 / 10816) >> 4 = 7; those
        // holding one score 0. Around both cells all nine 3 x 3 neighbours hold both, so the
        // mean stays 7 and window 2 (56 and 55) makes (56 x 7) >> 7 = 3 and (55 x 7) >> 7 = 3:
        // both vectors grow four-fold. Zero vectors stay zero.
        CoreField f{};
        f[at(18, 15)] = 8192;
        f[at(18, 16)] = -8192;
        weight_field(f);
        EXPECT_EQ(f[at(18, 15)], 5440 * 4);
        EXPECT_EQ(f[at(18, 16)], -5376 * 4);
        for (int k = 0; k < kCoreGridCells; ++k) {
            if (k != at(18, 15) && k != at(18, 16)) {
                ASSERT_EQ(f[k], 0) << k;
            }
        }
    }
    {
        // A lone vector is consistent with itself: no boost.
        CoreField f{};
        f[at(0, 0)] = -8192;
        weight_field(f);
        EXPECT_EQ(f[at(0, 0)], -(t.core_window1[0][0] * 64));
    }
}

// The weighting read cell by cell, the plain way: every 5 x 5 and 3 x 3 window summed anew.
CoreField reference_weight_field(CoreField f) {
    const DescriptorTables& t = descriptor_tables();
    const auto in_grid = [](int v, int u) { return v >= 0 && v < kCoreGridRows && u >= 0 && u < kCoreGridColumns; };
    for (int v = 0; v < kCoreGridRows; ++v)
        for (int u = 0; u < kCoreGridColumns; ++u) f[at(v, u)] = (t.core_window1[v][u] * f[at(v, u)]) >> 7;
    std::array<int, kCoreGridCells> m{};
    for (int v = 0; v < kCoreGridRows; ++v)
        for (int u = 0; u < kCoreGridColumns; ++u) {
            long a = 0, g = 0;
            for (int dv = -2; dv <= 2; ++dv)
                for (int du = -2; du <= 2; ++du)
                    if (in_grid(v + dv, u + du)) {
                        a += std::abs(f[at(v + dv, u + du)]);
                        g += f[at(v + dv, u + du)];
                    }
            m[at(v, u)] = a == 0 ? 0 : static_cast<int>((((a - std::abs(g)) * 128) / a) >> 4);
        }
    CoreField out = f;
    for (int v = 0; v < kCoreGridRows; ++v)
        for (int u = 0; u < kCoreGridColumns; ++u) {
            int sum = 0, cells = 0;
            for (int dv = -1; dv <= 1; ++dv)
                for (int du = -1; du <= 1; ++du)
                    if (in_grid(v + dv, u + du)) {
                        sum += m[at(v + dv, u + du)];
                        ++cells;
                    }
            const int boost = (t.core_window2[v][u] * (sum / cells)) >> 7;
            if (f[at(v, u)] != 0 && boost != 0) out[at(v, u)] = f[at(v, u)] * (boost + 1);
        }
    return out;
}

TEST(WeightField, AgreesWithTheCellByCellRuleOnVariedFields) {
    const DirectionTable& dt = direction_table();
    std::uint32_t seed = 99;
    for (int round = 0; round < 20; ++round) {
        CoreField f{};
        for (int k = 0; k < kCoreGridCells; ++k) {
            seed = seed * 1664525u + 1013904223u;
            // Orientation vectors with a share of zero vectors, smooth in places, noisy in others.
            const int orientation = round % 2 ? static_cast<int>((seed >> 9) % 120) : (k / 40 + round) % 120;
            f[k] = (seed >> 24) % 5 == 0 ? 0 : dt.cosine[2 * orientation];
        }
        const CoreField expected = reference_weight_field(f);
        weight_field(f);
        ASSERT_EQ(f, expected) << "round " << round;
    }
}

TEST(ProjectCoreFields, SignMagnitudeOfEachRow) {
    const DescriptorTables& t = descriptor_tables();
    {
        // 3 x 65536 in the first C cell gives 3 x entry 0 of each row; the S field's first cell
        // is entry 1116.
        CoreField c{}, s{};
        c[0] = 3 * 65536;
        auto e = project_core_fields(c, s);
        for (int r = 0; r < kCoreElements; ++r) EXPECT_EQ(from_sign_magnitude(e[r]), 3 * t.core_projection[r][0]) << r;
        c[0] = 0;
        s[0] = -2 * 65536;
        e = project_core_fields(c, s);
        for (int r = 0; r < kCoreElements; ++r)
            EXPECT_EQ(from_sign_magnitude(e[r]), -2 * t.core_projection[r][kCoreGridCells]) << r;
    }
    {
        // A sum between -65536 and -1 stores magnitude 1 with the sign bit; a small positive sum 0.
        CoreField c{}, s{};
        c[5] = -1;
        const auto e = project_core_fields(c, s);
        for (int r = 0; r < kCoreElements; ++r) {
            const int entry = t.core_projection[r][5];
            EXPECT_EQ(e[r], entry > 0 ? 0x81 : 0x00) << r;
        }
    }
}

}  // namespace
}  // namespace tmpl
