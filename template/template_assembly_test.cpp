/*
 * Draws skeletons by hand, runs the assembly steps on them and compares the record bytes with
 * literal values or with the result of calling the stage functions directly. The helper assemble()
 * plays the extractor frame: it clears the record, adds the minutiae, sets flag and quality,
 * optionally adds the core block and finishes with the feature vector, which has to come last
 * because it reads back the stored count and entries. Guard bytes behind a record reveal writes
 * past its end. The last test swaps the drawn input for pseudo-random damage and checks only what
 * must hold for any input.
 */
#include "template/template_assembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "template/feature_vector.h"
#include "template/finger_template.h"
#include "template/skeleton_fixture.h"

namespace tmpl {
namespace {

using fixture::SkeletonFixture;

// Three minutiae far apart: an ending whose ridge runs right, one whose ridge runs left, and a
// bifurcation with branches east, west and south (direction 15).
void three_minutiae(SkeletonFixture& f) {
    // The ridge leaves to the right, which gives direction 0; the next one leaves to the left and
    // gives 64. Both directions agree with the fixture's default block class 0, so the flow filter
    // keeps them.
    f.ending(f.column(10), f.row(-20), 1, 0);
    f.ending(f.column(-30), f.row(5), -1, 0);
    f.set(f.column(25), f.row(30), kLabelBifurcation);
    f.line(f.column(25), f.row(30), 1, 0, 20);
    f.line(f.column(25), f.row(30), -1, 0, 20);
    // Fifteen pixels still cover the 14 points a trace needs, so the shorter branch does not cost
    // the bifurcation its direction.
    f.line(f.column(25), f.row(30), 0, 1, 15);
}

// Endings on a 20-pixel grid centred on the image: none crowds another.
void grid_of_endings(SkeletonFixture& f, int columns, int rows) {
    // Offsets are symmetric about the centre: 10 columns give x = -90, -70, ..., 90, and 9 give
    // -80, ..., 80. A ridge of 14 leaves five blank pixels before the next ending, so no trace
    // runs into a neighbour. Zero rows or columns draw nothing.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            f.ending(f.column(20 * c - 10 * (columns - 1)), f.row(20 * r - 10 * (rows - 1)), 1, 0, 14);
}

TEST(AddMinutiae, WritesHeaderAndEntriesByteForByte) {
    // The record's size alone selects the layout. With three minutiae both layouts must give the
    // same bytes apart from the capacity byte and the length of the zero tail.
    for (const int size : {kStandardSize, kCompactSize}) {
        SkeletonFixture f(96, 97);
        three_minutiae(f);
        const std::vector<std::uint8_t> skeleton_before = f.pixels();
        std::vector<std::uint8_t> record(size, 0);
        TemplateAssembly::AddMinutiae(f.skeleton(), f.blocks(), f.placement(), record,
                                      size == kCompactSize ? kCompactCapacity : kStandardCapacity);
        std::vector<std::uint8_t> expected(size, 0);
        expected[13] = 3;
        expected[14] = 48;  // 96 / 2
        expected[16] = 48;  // 97 / 2
        // The capacity byte carries the layout's nominal 62 or 80, not the 44 entries the compact
        // layout really has room for.
        expected[19] = size == kCompactSize ? 62 : 80;
        // Descending x: the bifurcation (25, 30), then the endings (10, -20) and (-30, 5).
        const std::uint8_t entries[] = {15 * 2 + 0, 25, 30, 0x00,  //
                                        0 * 2 + 1,  10, 20, 0x40,  //
                                        64 * 2 + 1, 30, 5,  0x80};
        // An entry is four bytes: direction times two plus 1 for an ending, |x|, |y|, and a sign
        // byte with 0x80 for negative x and 0x40 for negative y. The ending at (-30, 5) with
        // direction 64 thus becomes 129, 30, 5, 0x80.
        std::copy(std::begin(entries), std::end(entries), expected.begin() + 32);
        // Comparing the whole record also proves that the reserved bytes, the flags, the quality
        // and everything behind the third entry are still 0.
        EXPECT_EQ(record, expected) << "record size " << size;
        EXPECT_EQ(f.pixels(), skeleton_before) << "the skeleton must come back unchanged";
    }
}

TEST(AddMinutiae, KeepsThe80NearestInDescendingX) {
    SkeletonFixture f(260, 260);
    grid_of_endings(f, 10, 10);  // 100 endings at x, y = -90, -70, ..., 90
    FingerTemplate record{};
    TemplateAssembly::AddMinutiae(f.skeleton(), f.blocks(), f.placement(), record, kStandardCapacity);
    ASSERT_EQ(minutiae_count(record.data()), 80);
    // The 20 farthest of the grid lie beyond x^2 + y^2 = 90^2 + 50^2 (the 12 corner pairs at
    // 90/70 and 70/90 and so on); collect the 80 stored and compare with the 80 nearest.
    std::vector<int> stored, nearest;
    // Larger than any stored x, so the first entry passes. Later ones may equal their predecessor,
    // since endings of one grid column share their x.
    int previous_x = 1 << 30;
    for (int i = 0; i < 80; ++i) {
        const Minutia m = unpack_entry(record.data() + entry_offset(Layout::Standard, i));
        EXPECT_LE(m.x, previous_x) << "entry " << i << " breaks descending x";
        previous_x = m.x;
        stored.push_back(m.x * m.x + m.y * m.y);
    }
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const int x = 20 * c - 90, y = 20 * r - 90;
            nearest.push_back(x * x + y * y);
        }
    std::sort(stored.begin(), stored.end());
    std::sort(nearest.begin(), nearest.end());
    // The grid has 4 points at 90/90, 8 at 90/70 and 8 at 90/50, which are the 20 dropped. The
    // farthest kept are at 70/70 with 9800 against 10600 for the nearest dropped, so no tie
    // straddles the cut and the comparison does not depend on sort order.
    nearest.resize(80);
    EXPECT_EQ(stored, nearest);

    TemplateAssembly::AddFeatureVector(record);
    // 80 entries fill the layout exactly: 32 + 320 + 48 = 400, with the vector starting at byte
    // 352.
    EXPECT_EQ(used_length(80), kStandardSize);
    EXPECT_TRUE(flags(record.data()) & kFlagFeatureVector);
    EXPECT_TRUE(std::any_of(record.begin() + 352, record.end(), [](std::uint8_t b) { return b != 0; }));
}

TEST(AddMinutiae, MissingInputsGiveAnEmptyHeader) {
    SkeletonFixture f(96, 97);
    three_minutiae(f);
    FingerTemplate record{};
    // A null view skips the scan but not the header: the count becomes 0 and the centre still
    // comes from the placement, 96 / 2 = 48.
    TemplateAssembly::AddMinutiae({nullptr, 112, 113}, f.blocks(), f.placement(), record, 80);
    EXPECT_EQ(minutiae_count(record.data()), 0);
    EXPECT_EQ(centre_x(record.data()), 48);
    TemplateAssembly::AddMinutiae(f.skeleton(), {nullptr, 10, 10}, f.placement(), record, 80);
    EXPECT_EQ(minutiae_count(record.data()), 0);
    // A record shorter than its layout is not touched at all.
    std::vector<std::uint8_t> short_record(100, 0xEE);
    // 100 bytes is not the compact size, so the span counts as a standard record and is rejected
    // as too short. The 0xEE filling would show a single stray write.
    TemplateAssembly::AddMinutiae(f.skeleton(), f.blocks(), f.placement(), short_record, 80);
    TemplateAssembly::AddFeatureVector(short_record);
    EXPECT_TRUE(std::all_of(short_record.begin(), short_record.end(), [](std::uint8_t b) { return b == 0xEE; }));
}

// The frame's order of steps, on a record of `size` bytes inside a larger buffer whose tail
// must stay untouched.
struct Assembled {
    // The record takes the first `size` bytes; kGuard guard bytes follow.
    std::vector<std::uint8_t> buffer;
    // Copy of the record taken straight after AddMinutiae, so a test can tell whether a later step
    // changed an entry.
    std::vector<std::uint8_t> after_minutiae;
};
constexpr int kGuard = 64;
constexpr std::uint8_t kGuardByte = 0xEE;

Assembled assemble(SkeletonFixture& f, int size, int max_minutiae, bool with_core) {
    Assembled a;
    a.buffer.assign(size + kGuard, kGuardByte);
    // The span must cover the record only, because its size picks the layout. Handing over the
    // compact buffer with its guard, 256 + 64 = 320 bytes, would count as a standard record that
    // is too short, and nothing would be written.
    std::span<std::uint8_t> record(a.buffer.data(), size);
    std::fill(record.begin(), record.end(), 0);
    TemplateAssembly::AddMinutiae(f.skeleton(), f.blocks(), f.placement(), record, max_minutiae);
    a.after_minutiae.assign(record.begin(), record.end());
    record[kOffsetFlags] |= kFlagMinutiae;
    // Has to follow AddMinutiae, which resets the quality byte to 0.
    record[kOffsetQuality] = 200;
    if (with_core) {
        std::array<std::uint8_t, kSnapshotSize> snapshot;
        for (int k = 0; k < kSnapshotSize; ++k) snapshot[k] = static_cast<std::uint8_t>(k % 120);
        TemplateAssembly::AddCoreBlock(record, snapshot, 15, 18, 30);
    }
    TemplateAssembly::AddFeatureVector(record);
    return a;
}

TEST(CompactLayout, EveryByteHoldsOneFieldAndNothingPassesTheEnd) {
    struct Case {
        int columns, rows;  // grid of endings
        int stored;         // entries kept
    };
    const Case cases[] = {
        {10, 10, 44},  // 100 found: the 44 nearest, the vector ends exactly at byte 255
        {9, 7, 44},    // 63 found: more than the 62 the capacity byte names
        {5, 9, 44},    // 45 found: one too many for the vector to fit behind them
        {4, 11, 44},
        {3, 3, 9},
    };
    for (const Case& c : cases) {
        SkeletonFixture f(260, 260);
        grid_of_endings(f, c.columns, c.rows);
        // Asks for 62 minutiae, so the cut to 44 must come from AddMinutiae itself.
        const Assembled a = assemble(f, kCompactSize, kCompactCapacity, true);
        const std::uint8_t* rec = a.buffer.data();
        SCOPED_TRACE(::testing::Message() << c.columns << " x " << c.rows << " endings");
        EXPECT_TRUE(std::all_of(a.buffer.begin() + kCompactSize, a.buffer.end(),
                                [](std::uint8_t b) { return b == kGuardByte; }))
            << "written beyond the 256 bytes";
        EXPECT_EQ(minutiae_count(rec), c.stored);
        EXPECT_EQ(capacity_byte(rec), kCompactCapacity);
        EXPECT_LE(used_length(c.stored), kCompactSize);
        // Entries: from byte 32 only, untouched by the later steps.
        for (int i = 0; i < c.stored * 4; ++i)
            ASSERT_EQ(rec[32 + i], a.after_minutiae[32 + i]) << "entry byte " << i << " overwritten";
        // Header: the reserved bytes stay 0, the flags byte holds only flags, and the vector
        // stands right behind the entries.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(rec[i], 0) << "reserved byte " << i;
        // Equality rather than a bit test, so a stray entry or core byte landing on the flags
        // would be noticed.
        EXPECT_EQ(flags(rec), kFlagMinutiae | kFlagCoreBlock | kFlagFeatureVector);
        EXPECT_EQ(rec[kOffsetQuality], 200);
        std::vector<Minutia> m;
        for (int i = 0; i < c.stored; ++i) m.push_back(unpack_entry(rec + 32 + 4 * i));
        // Starts from the unpacked entries, as AddFeatureVector does, so both sides see the values
        // as stored in the record.
        PairHistogram bins = pair_histogram(m);
        normalise_histogram(bins);
        const auto vector = project_histogram(bins);
        EXPECT_TRUE(std::equal(vector.begin(), vector.end(), rec + 32 + 4 * c.stored));
        // Nine entries use 80 + 36 = 116 bytes, leaving 116..255 to check; with 44 the used length
        // is 256 and the loop is empty.
        for (int i = used_length(c.stored); i < kCompactSize; ++i) ASSERT_EQ(rec[i], 0) << i;
    }
}

TEST(AddFeatureVector, CountWithoutRoomForTheVectorGetsNone) {
    // Records not written by AddMinutiae: the count byte claims more entries than leave room.
    struct Case {
        int size, count;
    };
    // Each count is too large for the vector to fit. 45 compact entries would put it at 32 + 180 =
    // 212, ending at 260 of 256; 81 standard ones at 356, ending at 404 of 400.
    for (const Case c : {Case{kCompactSize, 45}, Case{kCompactSize, 62}, Case{kStandardSize, 81},
                         Case{kStandardSize, 255}}) {
        std::vector<std::uint8_t> buffer(c.size + 16, kGuardByte);
        std::span<std::uint8_t> record(buffer.data(), c.size);
        // A non-zero filling makes the entries yield real data and exposes any write, even one of
        // zeros.
        std::fill(record.begin(), record.end(), 0x11);
        record[kOffsetCount] = static_cast<std::uint8_t>(c.count);
        record[kOffsetFlags] = kFlagMinutiae;
        const std::vector<std::uint8_t> before(record.begin(), record.end());
        // Reading is capped at the layout's room, so a count of 255 does not overrun the minutiae
        // array. The write is then refused and the flag bit stays clear, which leaves the record
        // unchanged.
        TemplateAssembly::AddFeatureVector(record);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), record.begin())) << c.size << " " << c.count;
        EXPECT_TRUE(std::all_of(buffer.begin() + c.size, buffer.end(), [](std::uint8_t b) { return b == kGuardByte; }));
    }
}

TEST(StandardLayout, VectorStandsBehindTheEntriesAndTheRestIsZero) {
    struct Case {
        int columns, rows, vector_at;
    };
    // The vector starts at 32 + 4n: 20 endings give 112, 80 give 352, one gives 36 and none gives
    // 32.
    for (const Case c : {Case{5, 4, 112}, Case{10, 8, 352}, Case{1, 1, 36}, Case{0, 0, 32}}) {
        SkeletonFixture f(260, 260);
        grid_of_endings(f, c.columns, c.rows);
        const Assembled a = assemble(f, kStandardSize, kStandardCapacity, false);
        const std::uint8_t* rec = a.buffer.data();
        const int n = c.columns * c.rows;
        SCOPED_TRACE(::testing::Message() << n << " minutiae");
        EXPECT_EQ(minutiae_count(rec), n);
        // The vector's flag is expected even with no minutiae at all, and the core bit must be
        // clear because assemble() was told to skip that step.
        EXPECT_EQ(flags(rec), kFlagMinutiae | kFlagFeatureVector);
        EXPECT_EQ(used_length(n), c.vector_at + 48);
        for (int i = c.vector_at + 48; i < kStandardSize; ++i) ASSERT_EQ(rec[i], 0) << i;
        // Recompute the vector from the stored entries.
        std::vector<Minutia> m;
        for (int i = 0; i < n; ++i) m.push_back(unpack_entry(rec + 32 + 4 * i));
        PairHistogram bins = pair_histogram(m);
        normalise_histogram(bins);
        const auto vector = project_histogram(bins);
        EXPECT_TRUE(std::equal(vector.begin(), vector.end(), rec + c.vector_at));
        // Fewer than two minutiae form no pair, so the histogram is empty and the vector must be
        // 48 zero bytes.
        if (n <= 1) {
            EXPECT_TRUE(std::all_of(rec + c.vector_at, rec + c.vector_at + 48, [](std::uint8_t b) { return b == 0; }));
        }
        EXPECT_TRUE(std::all_of(a.buffer.begin() + kStandardSize, a.buffer.end(),
                                [](std::uint8_t b) { return b == kGuardByte; }));
    }
}

TEST(AddCoreBlock, ElementsAroundTheHeaderFields) {
    std::array<std::uint8_t, kSnapshotSize> snapshot;
    // The modulus keeps every code in 0..119, so no block counts as background or as missing data.
    for (int k = 0; k < kSnapshotSize; ++k) snapshot[k] = static_cast<std::uint8_t>((k * 7) % 120);
    // What the elements must be, from the stages themselves.
    const int rotation = core_rotation(-20);
    CoreField c{}, s{};
    orientation_vectors(sample_core_grid(snapshot, 14, 20, rotation), c, s);
    weight_field(c);
    weight_field(s);
    const auto elements = project_core_fields(c, s);
    // Requires an element with its top bit set, so that the comparison below also covers negative
    // values.
    ASSERT_TRUE(std::any_of(elements.begin(), elements.end(), [](std::uint8_t b) { return b & 0x80; }))
        << "fixture should give some negative element";

    FingerTemplate record{};
    record.fill(0);
    // Distinct values in the header fields between the two runs of core elements, and one in the
    // entry area, so that an element written to the wrong place destroys something visible.
    record[13] = 12;
    record[14] = 44;
    record[16] = 55;
    record[18] = 99;
    record[19] = 80;
    record[20] = kFlagMinutiae;
    record[40] = 0x5A;  // an entry byte
    FingerTemplate expected = record;
    // The 20 elements are split around bytes 13..20. Elements 0..8 go to bytes 4..12 and elements
    // 9..19 to bytes 21..31, ending just before the first entry at 32.
    for (int k = 0; k <= 8; ++k) expected[4 + k] = elements[k];
    for (int k = 9; k < 20; ++k) expected[12 + k] = elements[k];
    // The new flag is added to the one already there, not written over it.
    expected[20] = kFlagMinutiae | kFlagCoreBlock;
    TemplateAssembly::AddCoreBlock(record, snapshot, 14, 20, -20);
    EXPECT_EQ(record, expected);
}

// Damaged hand-overs: random label bytes (stale visited marks, unknown labels), random block
// classes, maps smaller than the skeleton, tiny images, wild core positions and directions.
// Nothing may be read or written outside a buffer (the sanitizer builds check that), the
// skeleton comes back byte for byte, and the record stays well-formed.
TEST(DamagedInputs, StayInsideTheirBuffersAndLeaveTheSkeletonAlone) {
    // A fixed seed makes every run produce the same 300 rounds, so a failing round number can be
    // reproduced.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Drops the low eight bits, which in a generator modulo a power of two repeat after very
        // short periods.
        return seed >> 8;
    };
    // Repeated values weight the draw towards 0 and 1, so that some connected ridges arise. 0x81,
    // 0x83 and 0x85 are 1, 3 and 5 with bit 7 set.
    const std::uint8_t labels[] = {0, 0, 0, 0, 1, 1, 1, 3, 5, 9, 0x81, 0x83, 0x85, 200, 7};
    for (int round = 0; round < 300; ++round) {
        // Sizes run from 0 to 69, so a dimension can be zero and the pixel vector empty.
        const int w = static_cast<int>(next() % 70), h = static_cast<int>(next() % 70);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
        for (std::uint8_t& p : pixels) p = labels[next() % std::size(labels)];
        // At most 9 blocks each way and often fewer than the skeleton covers; a 64-pixel side
        // alone needs 8.
        const int bx = static_cast<int>(next() % 10), by = static_cast<int>(next() % 10);
        std::vector<std::uint8_t> classes(static_cast<std::size_t>(bx) * by);
        // Values 8 and 9 lie outside the eight flow classes 0..7.
        for (std::uint8_t& c : classes) c = static_cast<std::uint8_t>(next() % 10);
        const std::vector<std::uint8_t> before = pixels;
        // Skeletons under 16 pixels would give a negative image size, hence the clamp to 0.
        const ImagePlacement placement{std::max(0, w - 16), std::max(0, h - 16), 8, 8};

        const int size = round % 3 == 0 ? kCompactSize : kStandardSize;
        std::vector<std::uint8_t> buffer(size + 16, 0xEE);
        std::span<std::uint8_t> record(buffer.data(), size);
        std::fill(record.begin(), record.end(), 0);
        TemplateAssembly::AddMinutiae({pixels.data(), w, h}, {classes.data(), bx, by}, placement, record,
                                      size == kCompactSize ? kCompactCapacity : kStandardCapacity);
        ASSERT_EQ(pixels, before) << "round " << round;

        std::array<std::uint8_t, kSnapshotSize> snapshot;
        for (std::uint8_t& b : snapshot) b = static_cast<std::uint8_t>(next());
        const int cx = static_cast<int>(next() % 2001) - 1000, cy = static_cast<int>(next() % 2001) - 1000;
        // One round uses the smallest int, whose negation does not fit in an int; the others stay
        // within -2000..2000.
        const int direction = round == 7 ? std::numeric_limits<int>::min() : static_cast<int>(next() % 4001) - 2000;
        TemplateAssembly::AddCoreBlock(record, snapshot, cx, cy, direction);
        TemplateAssembly::AddFeatureVector(record);

        const int n = minutiae_count(record.data());
        ASSERT_LE(n, size == kCompactSize ? kCompactEntryRoom : kStandardCapacity);
        const Layout layout = size == kCompactSize ? Layout::Compact : Layout::Standard;
        // Equal x values are allowed, and records with fewer than two entries pass without a
        // comparison.
        for (int i = 1; i < n; ++i)
            ASSERT_GE(unpack_entry(record.data() + entry_offset(layout, i - 1)).x,
                      unpack_entry(record.data() + entry_offset(layout, i)).x);
        ASSERT_TRUE(std::all_of(buffer.begin() + size, buffer.end(), [](std::uint8_t b) { return b == 0xEE; }));
        // The core block is written, and its flag set, even for a position far outside the
        // snapshot.
        ASSERT_TRUE(flags(record.data()) & kFlagCoreBlock);
    }
}

}  // namespace
}  // namespace tmpl
