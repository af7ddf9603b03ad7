/*
 * Runs the extraction pipeline on synthetic images and checks result codes, record bytes and
 * buffer limits; smaller tests feed single helpers with hand-made data. One test drives the
 * process-wide TemplateExtractor, while the others that extract build their own ExtractorSession
 * and so leave its once-only state alone. Outputs are mostly filled with a marker first, so that a
 * stray write shows up. Where the ridge period of an image is not the point of a test, both 0 and
 * 107 pass, since each delivers a complete template.
 */
#include "extract/template_extractor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "extract/block_classing.h"
#include "extract/block_orientation.h"
#include "extract/extractor_geometry.h"
#include "extract/extractor_session.h"
#include "extract/frame_measures.h"

namespace extract {
namespace {

// Fills the outputs before a call; a byte that no longer holds it has been written.
constexpr std::uint8_t kUntouched = 0xA5;
// Negative, so it can never equal a real length, which is at least 80.
constexpr std::int32_t kUntouchedLength = -12345;

std::vector<std::uint8_t> ridges(int w, int h) {
    // Slanted stripes of period 9 with a soft profile: enough structure for every stage.
    std::vector<std::uint8_t> img(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The 9 is the spacing along a row; measured across the slanted stripes it is 9 /
            // sqrt(1.16), about 8.4 pixels.
            const double phase = (x + 0.4 * y) * 2.0 * M_PI / 9.0;
            // The values run from 28 to 228, so the cast to a byte cannot wrap.
            img[static_cast<std::size_t>(y) * w + x] =
                static_cast<std::uint8_t>(128 + 100 * std::sin(phase));
        }
    }
    return img;
}

bool untouched(const std::vector<std::uint8_t>& out) {
    for (std::uint8_t b : out) {
        if (b != kUntouched) return false;
    }
    return true;
}

// The process-wide extractor goes through its whole life in one test, in order, since its
// "ever initialised" flag can never be cleared again.
TEST(TemplateExtractor, LifecycleResultCodesAndUntouchedOutputs) {
    const std::vector<std::uint8_t> image = ridges(600, 600);
    // Twice the 400-byte template size set below, so the upper half serves as a guard zone.
    std::vector<std::uint8_t> out(800, kUntouched);
    std::int32_t length = kUntouchedLength;

    // This needs a process in which nobody has called Init yet, so no other test may use the
    // shared extractor before this one.
    EXPECT_EQ(TemplateExtractor::Extract(image.data(), out.data(), &length, 0),
              kExtractNeverInitialised);
    EXPECT_TRUE(untouched(out));
    EXPECT_EQ(length, kUntouchedLength);

    ASSERT_EQ(TemplateExtractor::Init(600, 600, 500, 400), kInitOk);
    // The refused call asks for a different geometry and size, so the next two checks show that
    // the first settings survive.
    EXPECT_EQ(TemplateExtractor::Init(300, 200, 500, 256), kInitAlreadyInitialised);
    EXPECT_EQ(TemplateExtractor::Session().geometry(), make_geometry(600, 600));
    EXPECT_EQ(TemplateExtractor::Session().template_size(), 400);

    const int result = TemplateExtractor::Extract(image.data(), out.data(), &length, 0);
    EXPECT_TRUE(result == kExtractOk || result == kExtractPeriodOutOfRange) << result;
    // Byte 13 is the minutia count and each minutia takes 4 bytes after the first 80: ten minutiae
    // give a length of 120.
    EXPECT_EQ(length, 80 + 4 * out[13]);
    for (int i = 400; i < 800; ++i) ASSERT_EQ(out[i], kUntouched) << "wrote past the template";
    // The session is initialised here, so the call gets past the state checks and it is the null
    // image that is reported.
    EXPECT_EQ(TemplateExtractor::Extract(nullptr, out.data(), &length, 0), kExtractBadArgument);

    EXPECT_EQ(TemplateExtractor::Shutdown(), 0);
    // The successful extraction overwrote the markers, so both outputs are reset before the next
    // refusal is checked.
    std::fill(out.begin(), out.end(), kUntouched);
    length = kUntouchedLength;
    // The code is 106 rather than 102 because Shutdown clears the initialised state but not the
    // record that Init was once called.
    EXPECT_EQ(TemplateExtractor::Extract(image.data(), out.data(), &length, 0),
              kExtractNotInitialised);
    EXPECT_TRUE(untouched(out));
    EXPECT_EQ(length, kUntouchedLength);

    EXPECT_EQ(TemplateExtractor::Init(601, 300, 500, 256), kInitOk);
    // 601 pads to 8 * (75 + 2) = 616; of the 15 extra columns 7 go left and 8 go right.
    EXPECT_EQ(TemplateExtractor::Session().geometry().margin_x, 7);
    EXPECT_EQ(TemplateExtractor::Shutdown(), 0);
}

TEST(ExtractorSession, TemplateSizeChoosesTheLayout) {
    struct Case { int argument, size, max_minutiae; };
    // Only the exact value 256 selects the compact layout; zero, a negative and a larger size all
    // fall back to 400 bytes and 80 minutiae.
    for (const Case c : {Case{256, 256, 62}, Case{400, 400, 80}, Case{0, 400, 80},
                         Case{512, 400, 80}, Case{-256, 400, 80}}) {
        ExtractorSession s;
        ASSERT_EQ(s.Init(64, 64, 500, c.argument), kInitOk);
        EXPECT_EQ(s.template_size(), c.size) << c.argument;
        EXPECT_EQ(s.max_minutiae(), c.max_minutiae) << c.argument;
        std::vector<std::uint8_t> image(64 * 64, 200);
        std::vector<std::uint8_t> out(800, kUntouched);
        std::int32_t length = 0;
        // The result code is left unchecked: the image is flat and only the bytes beyond the
        // template matter here.
        s.Extract(image, out, length, 0);
        for (int i = c.size; i < 800; ++i) ASSERT_EQ(out[i], kUntouched) << c.argument;
    }
}

TEST(ExtractorSession, RejectsGeometryItCannotHold) {
    for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-3, 5},
                               std::pair{kMaxImageSide + 1, 4}}) {
        ExtractorSession s;
        EXPECT_EQ(s.Init(w, h, 500, 400), kInitBadGeometry) << w << "x" << h;
        // A refused Init still counts as a call to Init, so in this state
        // TemplateExtractor::Extract would answer 106, not 102.
        EXPECT_TRUE(s.ever_initialised());
        EXPECT_FALSE(s.initialised());
    }
}

TEST(ExtractorSession, ShortImageOrOutputIsRefusedAndNothingWritten) {
    ExtractorSession s;
    ASSERT_EQ(s.Init(40, 30, 500, 400), kInitOk);
    // One pixel short of the 1200 that a 40 x 30 image needs, while the output has its full size.
    std::vector<std::uint8_t> image(40 * 30 - 1, 0);
    std::vector<std::uint8_t> out(400, kUntouched);
    std::int32_t length = kUntouchedLength;
    EXPECT_EQ(s.Extract(image, out, length, 0), kExtractBadArgument);
    // Completing the image leaves the 399-byte output as the only reason for the second refusal.
    image.push_back(0);
    std::vector<std::uint8_t> short_out(399, kUntouched);
    EXPECT_EQ(s.Extract(image, short_out, length, 0), kExtractBadArgument);
    EXPECT_TRUE(untouched(out));
    EXPECT_TRUE(untouched(short_out));
    EXPECT_EQ(length, kUntouchedLength);
}

TEST(ExtractorGeometry, PaddingRuleHoldsForEveryWidthUpTo2048) {
    for (int w = 1; w <= 2048; ++w) {
        const ExtractorGeometry g = make_geometry(w, w);
        ASSERT_EQ(g.padded_width, 8 * (w / 8 + 2)) << w;
        // An odd width leaves an odd number of padding columns, and the spare one goes to the
        // right: 605 pads to 616, giving 5 on the left and 6 on the right.
        ASSERT_EQ(g.padded_width, w + 2 * g.margin_x + (w % 8 % 2)) << w;
        ASSERT_GE(g.padded_width - w - g.margin_x, g.margin_x) << w;  // right margin >= left
        ASSERT_EQ(g.blocks_across * 8, g.padded_width) << w;
    }
    const ExtractorGeometry g600 = make_geometry(600, 600);
    EXPECT_EQ(g600.margin_x, 8);
    EXPECT_EQ(g600.padded_width, 616);
    EXPECT_EQ(g600.blocks_across, 77);
    EXPECT_EQ(make_geometry(601, 600).margin_x, 7);
    EXPECT_EQ(make_geometry(605, 600).margin_x, 5);
}

// Images of any size down to one pixel go through the whole pipeline inside their buffers (the
// sanitizer builds check the "inside").
TEST(ExtractorSession, ExtractsImagesOfAnySizeWithinTheirBuffers) {
    // The sides lie around the 8-pixel block and the 31 x 36 block snapshot. Width 239 pads to 31
    // blocks and 240 to 32. With the one-block offset that the BlockSnapshot test expects, the
    // window needs blocks 1 to 31 across, so 240 is the first width that fills it; 280 is the same
    // limit for the height.
    const int sides[] = {1, 2, 3, 4, 7, 8, 9, 17, 33, 239, 240, 281};
    for (int w : sides) {
        for (int h : {1, 2, 3, 9, 279, 280}) {
            // A new session for each size, because Init on one that is already initialised changes
            // nothing and returns an error.
            ExtractorSession s;
            ASSERT_EQ(s.Init(w, h, 500, 400), kInitOk);
            const std::vector<std::uint8_t> image = ridges(w, h);
            std::vector<std::uint8_t> out(400, kUntouched);
            std::int32_t length = kUntouchedLength;
            const int result = s.Extract(image, out, length, 0);
            ASSERT_TRUE(result == kExtractOk || result == kExtractPeriodOutOfRange)
                << w << "x" << h << " gave " << result;
            EXPECT_EQ(length, 80 + 4 * out[13]) << w << "x" << h;
        }
    }
    // Every remainder modulo 8 of thin strips, both ways round.
    for (int side = 1; side <= 40; ++side) {
        for (int thin = 1; thin <= 3; ++thin) {
            for (const auto& [w, h] : {std::pair{side, thin}, std::pair{thin, side}}) {
                ExtractorSession s;
                ASSERT_EQ(s.Init(w, h, 500, 400), kInitOk);
                const std::vector<std::uint8_t> image = ridges(w, h);
                std::vector<std::uint8_t> out(400);
                std::int32_t length = 0;
                const int result = s.Extract(image, out, length, 0);
                ASSERT_TRUE(result == kExtractOk || result == kExtractPeriodOutOfRange)
                    << w << "x" << h;
                // With a zero count the record has no minutia entries, however long the strip is.
                EXPECT_EQ(out[13], 0) << w << "x" << h << ": no room for a minutia";
            }
        }
    }
    // Long strips and a large square, this time with the compact layout, which the loops above do
    // not use.
    for (const auto& [w, h] : {std::pair{2048, 1}, std::pair{1, 2048}, std::pair{2048, 2048}}) {
        ExtractorSession s;
        ASSERT_EQ(s.Init(w, h, 500, 256), kInitOk);
        const std::vector<std::uint8_t> image = ridges(w, h);
        std::vector<std::uint8_t> out(256, kUntouched);
        std::int32_t length = 0;
        const int result = s.Extract(image, out, length, 0);
        EXPECT_TRUE(result == kExtractOk || result == kExtractPeriodOutOfRange) << w << "x" << h;
    }
}

// Noise, single values and hard edges at sizes round the block and snapshot limits: every result
// is a complete record (the sanitizer builds check that no buffer is overrun).
TEST(ExtractorSession, ArbitraryImagesGiveCompleteRecords) {
    // The seed is fixed and the standard defines the generator's sequence, so a failing round can
    // be repeated. Sizes and pixels share that sequence, so an added or removed draw changes the
    // later rounds.
    std::mt19937 rng(2024);
    for (int round = 0; round < 24; ++round) {
        const int w = 1 + static_cast<int>(rng() % 300);
        const int h = 1 + static_cast<int>(rng() % 300);
        std::vector<std::uint8_t> image(static_cast<std::size_t>(w) * h);
        for (std::size_t i = 0; i < image.size(); ++i) {
            // The pattern repeats every three rounds and the template size every two, so the 24
            // rounds meet each of the six pairings four times.
            switch (round % 3) {
                case 0: image[i] = static_cast<std::uint8_t>(rng()); break;
                // Runs of five bytes counted through the whole buffer, not per row: unless the
                // width is a multiple of 10, the edges shift from one row to the next.
                case 1: image[i] = (i / 5) % 2 ? 0 : 255; break;
                default: image[i] = static_cast<std::uint8_t>(rng() % 2 ? 0 : 255); break;
            }
        }
        ExtractorSession s;
        ASSERT_EQ(s.Init(w, h, 500, round % 2 ? 256 : 400), kInitOk);
        // The guard zone is 16 bytes for the standard layout and 160 for the compact one.
        std::vector<std::uint8_t> out(400 + 16, kUntouched);
        std::int32_t length = kUntouchedLength;
        const int result = s.Extract(image, out, length, 0);
        ASSERT_TRUE(result == kExtractOk || result == kExtractPeriodOutOfRange) << w << "x" << h;
        EXPECT_LE(out[13], s.max_minutiae()) << w << "x" << h;
        EXPECT_EQ(length, 80 + 4 * out[13]) << w << "x" << h;
        for (std::size_t i = static_cast<std::size_t>(s.template_size()); i < out.size(); ++i) {
            ASSERT_EQ(out[i], kUntouched) << w << "x" << h << " byte " << i;
        }
    }
}

// A shutdown while the pipeline runs is found between the late stages: 106, nothing written,
// and (under the leak checker) every working buffer released.
TEST(ExtractorSession, ShutdownDuringAnyStageStopsWith106) {
    const std::vector<std::uint8_t> image = ridges(120, 140);
    std::vector<std::string> stages;
    {
        // A first undisturbed run lists the stages, so the loop below adapts by itself when a
        // stage is added or renamed.
        ExtractorSession s;
        ASSERT_EQ(s.Init(120, 140, 500, 400), kInitOk);
        std::vector<std::uint8_t> out(400);
        std::int32_t length = 0;
        // Each name is copied into a string, so the list does not depend on how long the view
        // passed to the observer stays valid.
        s.Extract(image, out, length, 0, [&](std::string_view st) { stages.emplace_back(st); });
    }
    // Calling back() on an empty vector is undefined, so this check has to come first and has to
    // stop the test.
    ASSERT_FALSE(stages.empty());
    ASSERT_EQ(stages.back(), "assembly");
    // Once assembly has run the template is complete and is delivered.
    for (std::size_t i = 0; i + 1 < stages.size(); ++i) {
        ExtractorSession s;
        ASSERT_EQ(s.Init(120, 140, 500, 400), kInitOk);
        std::vector<std::uint8_t> out(400, kUntouched);
        std::int32_t length = kUntouchedLength;
        std::size_t seen = 0;
        const int result = s.Extract(image, out, length, 0, [&](std::string_view) {
            // seen counts the observer calls, so Shutdown runs exactly once, from inside the
            // Extract call that is still working.
            if (seen++ == i) s.Shutdown();
        });
        EXPECT_EQ(result, kExtractNotInitialised) << "shut down after " << stages[i];
        EXPECT_TRUE(untouched(out)) << stages[i];
        // The length must stay as it was too, so a caller cannot take an abandoned run for a
        // finished one.
        EXPECT_EQ(length, kUntouchedLength) << stages[i];
    }
}

// A Shutdown and an Init with a larger geometry and template size from an observer: the run
// keeps the sizes it started with (its buffers are of those sizes), stops with 106 and writes
// nothing, not even past the compact record it was given room for.
TEST(ExtractorSession, ReinitialisingDuringAnyStageStopsWith106AndKeepsTheOldSizes) {
    const std::vector<std::uint8_t> image = ridges(120, 140);
    // Matches the geometry set by the second Init; it is used only for the extraction that follows
    // the abandoned one.
    const std::vector<std::uint8_t> large = ridges(600, 600);
    std::vector<std::string> stages;
    {
        ExtractorSession s;
        ASSERT_EQ(s.Init(120, 140, 500, 256), kInitOk);
        std::vector<std::uint8_t> out(256);
        std::int32_t length = 0;
        s.Extract(image, out, length, 0, [&](std::string_view st) { stages.emplace_back(st); });
    }
    for (std::size_t i = 0; i + 1 < stages.size(); ++i) {
        ExtractorSession s;
        ASSERT_EQ(s.Init(120, 140, 500, 256), kInitOk);
        // Larger than the 256 bytes handed to the first run, so that a write at the new size of
        // 400 would show up in the tail.
        std::vector<std::uint8_t> out(400, kUntouched);
        std::int32_t length = kUntouchedLength;
        std::size_t seen = 0;
        const int result = s.Extract(image, std::span(out).first(256), length, 0,
                                     [&](std::string_view) {
                                         if (seen++ != i) return;
                                         s.Shutdown();
                                         // ASSERT_EQ leaves the function it stands in, here just
                                         // the lambda, and therefore needs it to return void.
                                         ASSERT_EQ(s.Init(600, 600, 500, 400), kInitOk);
                                     });
        // The session is initialised again by the time the run ends, so being initialised is not
        // enough for it to go on: it must notice that its own settings are gone.
        EXPECT_EQ(result, kExtractNotInitialised) << "re-initialised after " << stages[i];
        EXPECT_TRUE(untouched(out)) << stages[i];
        EXPECT_EQ(length, kUntouchedLength) << stages[i];
        // The new settings serve the next extraction.
        const int next = s.Extract(large, out, length, 0);
        EXPECT_TRUE(next == kExtractOk || next == kExtractPeriodOutOfRange) << stages[i];
        // Byte 19 holds the capacity of the layout, so this tells the new standard record from the
        // compact one of the first Init.
        EXPECT_EQ(out[19], kStandardMaxMinutiae) << stages[i];
    }
}

// Straight ridges of a known spacing: a fingerprint-like spacing passes, one far outside the
// population's range gives 107 and still delivers the complete template.
TEST(ExtractorSession, RidgeSpacingOutOfRangeGives107WithACompleteTemplate) {
    struct Case { double period_px; int result; };
    // In tenths of a pixel, 12.0 is (120 - 84.2) / 9.6 = 3.7 from the mean and 14.0 is 5.8; the
    // limit lies between 5.08 and 5.1, as the PeriodDeviation test shows.
    for (const Case c : {Case{8.4, kExtractOk}, Case{12.0, kExtractOk},
                         Case{14.0, kExtractPeriodOutOfRange}, Case{20.0, kExtractPeriodOutOfRange}}) {
        const int w = 320, h = 320;
        std::vector<std::uint8_t> image(w * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // (0.8, 0.6) has length 1, so period_px is the true distance between ridges,
                // unlike the spacing along a row in ridges().
                const double phase = (0.8 * x + 0.6 * y) * 2.0 * M_PI / c.period_px;
                image[y * w + x] = static_cast<std::uint8_t>(128 + 110 * std::sin(phase));
            }
        }
        ExtractorSession s;
        ASSERT_EQ(s.Init(w, h, 500, 400), kInitOk);
        std::vector<std::uint8_t> out(400, kUntouched);
        std::int32_t length = kUntouchedLength;
        EXPECT_EQ(s.Extract(image, out, length, 0), c.result) << c.period_px;
        EXPECT_EQ(length, 80 + 4 * out[13]) << c.period_px;
        EXPECT_EQ(out[19], 80) << c.period_px;                   // capacity byte
        EXPECT_EQ(out[20] & 5, 5) << c.period_px;                // minutiae and feature vector
        // At 20 pixels the unlimited value would be about (200 - 84.2) / 9.6 = 12.1, so this case
        // depends on the cap.
        EXPECT_LE(s.period_deviation(), 8.0) << c.period_px;     // limited by the test
    }
}

// One grey value throughout gives no ridge direction to find a core from. The session and the
// record must agree on that: core() equals a default CorePoint and the core bit in byte 20 is
// clear.
TEST(ExtractorSession, ImageWithoutStructureHasNoCore) {
    ExtractorSession s;
    ASSERT_EQ(s.Init(320, 300, 500, 400), kInitOk);
    const std::vector<std::uint8_t> image(320 * 300, 140);
    std::vector<std::uint8_t> out(400);
    std::int32_t length = 0;
    s.Extract(image, out, length, 0);
    EXPECT_EQ(s.core(), CorePoint{});
    EXPECT_EQ(out[20] & 2, 0) << "no core block without a core";
}

TEST(BlockSnapshot, SmallBlockMapIsNeverReadOutside) {
    // 10 x 12 blocks (an image of about 64 x 80 pixels): the snapshot's 31 x 36 window reaches
    // far beyond it.
    std::vector<std::uint8_t> map(10 * 12);
    // The map has exactly 120 cells, so each gets a different value and a read from the wrong cell
    // cannot pass unnoticed.
    for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint8_t>(i % 120);
    const ByteView blocks{map.data(), 10, 12, 10};
    std::array<std::uint8_t, kSnapshotSize> snapshot{};
    take_block_snapshot(blocks, snapshot);
    for (int r = 0; r < kSnapshotRows; ++r) {
        for (int c = 0; c < kSnapshotColumns; ++c) {
            // The snapshot starts one block in from the left and the top: cell (0,0) holds
            // map[11]. Columns 0 to 8 and rows 0 to 10 have a source block, and the rest must hold
            // kNoBlockData.
            const std::uint8_t expected =
                (c + 1 < 10 && r + 1 < 12) ? map[(r + 1) * 10 + c + 1] : kNoBlockData;
            ASSERT_EQ(snapshot[r * kSnapshotColumns + c], expected) << c << "," << r;
        }
    }
}

// Class k is centred on code 15 * k, so 8 to 22 belong to class 1. Codes 113 to 120 would come
// next after class 7, but 120 is the same direction as 0, so they join class 0. Anything above 120
// goes to class 8.
TEST(BlockClassing, FifteenCodeClassesWrapRoundTheHalfTurn) {
    struct Range { int from, to, cls; };
    const Range table[] = {{0, 7, 0},     {8, 22, 1},    {23, 37, 2},   {38, 52, 3},
                           {53, 67, 4},   {68, 82, 5},   {83, 97, 6},   {98, 112, 7},
                           {113, 120, 0}, {121, 255, 8}};
    for (const Range& r : table) {
        // v is an int because a byte could never exceed 255 and the last range would not end. The
        // ranges leave no gap, so all 256 codes are tested.
        for (int v = r.from; v <= r.to; ++v) {
            ASSERT_EQ(direction_class(static_cast<std::uint8_t>(v)), r.cls) << v;
        }
    }
}

TEST(PeriodDeviation, ScoreAboveSeventyMeansOutOfRange) {
    // The deviation is |mean period - 84.2| / 9.6 (tenths of a pixel).
    struct Case { double mean_period; bool out_of_range; };
    // The values close in on the limit from both sides: 133.0 gives 5.08 and passes, 133.16 gives
    // 5.1 and fails, and 36.0 and 35.24 do the same below the mean.
    for (const Case c : {Case{133.0, false}, Case{36.0, false}, Case{84.2, false},
                         Case{133.16, true}, Case{35.24, true}, Case{250.0, true}}) {
        // Not const, because period_out_of_range takes it by reference and may lower it.
        double deviation = std::abs(c.mean_period - 84.2) / 9.6;
        EXPECT_EQ(period_out_of_range(deviation), c.out_of_range) << c.mean_period;
    }
    // Too large a deviation is both reported and cut to 8.0 in the caller's variable.
    double large = 12.5;
    EXPECT_TRUE(period_out_of_range(large));
    EXPECT_EQ(large, 8.0);
}

TEST(BoundaryFraction, CountsMixedNeighbourhoodsOverOrientedForeground) {
    // 8 x 8 binary image, left half ridge (0), right half not ridge (200); orientation 4 x 4
    // all oriented foreground except one background pixel.
    std::vector<std::uint8_t> binary(64, 0);
    // The edge runs between columns 3 and 4, so in each of the six inner rows two pixels see both
    // values. That makes 12 of 36, and 255 * 12 / 36 = 85.
    for (int y = 0; y < 8; ++y) {
        for (int x = 4; x < 8; ++x) binary[y * 8 + x] = 200;
    }
    // The orientation map has half the resolution of the binary image, so each entry stands for 2
    // x 2 pixels.
    std::vector<std::uint8_t> orientation(16, 30);
    const ByteView b{binary.data(), 8, 8, 8};
    // Pixels 1..6 x 1..6: 36 counted, columns 3 and 4 mixed: 12.
    EXPECT_EQ(boundary_fraction({orientation.data(), 4, 4, 4}, b), 255 * 12 / 36);
    // No pixel counts as oriented now, so the divisor would be zero; the expected answer is 0.
    orientation.assign(16, 127);
    EXPECT_EQ(boundary_fraction({orientation.data(), 4, 4, 4}, b), 0);
    // The direction is still 30, but the added top bit takes the pixels out of the foreground, so
    // none are counted.
    orientation.assign(16, 0x80 | 30);
    EXPECT_EQ(boundary_fraction({orientation.data(), 4, 4, 4}, b), 0);
}

}  // namespace
}  // namespace extract
