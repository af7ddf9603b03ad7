// The one-call grade: end to end on the reference images (our maps, binarisation, minutiae and
// network together), the fixed-grade results, and inputs of every size without a crash.
#include "nfiq/nfiq_grade.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "nfiq/testing/reference_files.h"
#include "nfiq/testing/reference_minutiae.h"

namespace nfiq {
namespace {

using testing::ReferenceImage;
constexpr int kSide = testing::kReferenceSide;

// One test per reference image, or a single one that skips when there are no images.
class GradeReference : public ::testing::TestWithParam<ReferenceImage> {};

TEST_P(GradeReference, GradeEqualsTheReference) {
    const ReferenceImage& ref = GetParam();
    // An empty name marks the placeholder that corpus() adds.
    if (ref.name.empty()) GTEST_SKIP() << testing::missing_reference_message();
    const auto grey = testing::read_raw_file(ref.input, kSide * kSide);
    ASSERT_TRUE(grey) << "cannot read " << ref.input;
    const auto minutiae = testing::read_reference_minutiae(ref.outputs / "minutiae_rel.tsv");
    const auto nfiq = testing::read_reference_nfiq(ref.outputs / "nfiq.txt");
    ASSERT_TRUE(minutiae && nfiq) << "cannot read the reference outputs of " << ref.name;

    const GradeResult result = grade(grey->data(), kSide, kSide, 500);
    // Must hold before the loop, which indexes both lists with one counter.
    ASSERT_EQ(result.minutiae.size(), minutiae->size()) << ref.name;
    for (std::size_t i = 0; i < minutiae->size(); ++i) {
        const Minutia& a = result.minutiae[i];
        const Minutia& b = (*minutiae)[i];
        // Reliabilities are compared exactly, not within a tolerance: the same doubles are
        // expected.
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.direction == b.direction && a.type == b.type &&
                    a.reliability == b.reliability)
            << ref.name << " minutia " << i << " at (" << a.x << ", " << a.y << "), reference ("
            << b.x << ", " << b.y << ")";
    }
    for (int i = 0; i < kFeatureCount; ++i)
        EXPECT_EQ(result.features[i], nfiq->features[i]) << ref.name << " f" << i + 1;
    EXPECT_EQ(result.grade, nfiq->grade) << ref.name;
    EXPECT_EQ(result.confidence, nfiq->confidence) << ref.name;
    // Without the special mark the network must have graded the image. With it, any status text
    // other than TOO_FEW_MINUTIAE is taken as an empty image.
    const int expected_status = !nfiq->special                       ? kGradeOk
                                : nfiq->status == "TOO_FEW_MINUTIAE" ? kGradeTooFewMinutiae
                                                                     : kGradeEmptyImage;
    EXPECT_EQ(result.status, expected_status) << ref.name << " " << nfiq->status;
}

// With no images the suite would have no test to run. One empty entry keeps a test that reports
// the missing data as skipped.
std::vector<ReferenceImage> corpus() {
    std::vector<ReferenceImage> images = testing::reference_images();
    if (images.empty()) images.push_back({});
    return images;
}

INSTANTIATE_TEST_SUITE_P(Corpus, GradeReference, ::testing::ValuesIn(corpus()),
                         [](const ::testing::TestParamInfo<ReferenceImage>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so other characters become underscores. The
                             // placeholder has an empty set and an empty name, which leaves just
                             // "_", and is shown as "missing".
                             std::string name = info.param.set + "_" + info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name == "_" ? std::string("missing") : name;
                         });

TEST(Grade, UnusableInputIsRefusedWithoutResults) {
    const std::vector<std::uint8_t> pixels(64 * 64, 128);
    struct Case {
        const char* what;
        const std::uint8_t* pixels;
        int width, height;
    } cases[] = {
        {"no pixels", nullptr, 64, 64},
        {"zero width", pixels.data(), 0, 64},
        {"negative height", pixels.data(), 64, -3},
        {"narrower than one analysis window", pixels.data(), 24, 64},
        {"lower than one analysis window", pixels.data(), 64, 24},
        {"a single pixel", pixels.data(), 1, 1},
        {"a single row", pixels.data(), 64, 1},
    };
    // The first three cases are stopped by the checks at the top of grade. The others have real
    // pixels and positive sides, and are refused when the block maps are computed: 24 is one short
    // of the smallest usable side.
    for (const Case& c : cases) {
        const GradeResult r = grade(c.pixels, c.width, c.height, 500);
        EXPECT_EQ(r.status, kGradeInvalidInput) << c.what;
        EXPECT_TRUE(r.minutiae.empty()) << c.what;
        // grade keeps its maps in a local until they are complete, so a refused image must not
        // hand back partial ones.
        EXPECT_TRUE(r.maps.quality.values.empty()) << c.what;
    }
}

// Ridges of period 9 along a direction that turns across the image, with a few breaks, so that
// every stage has work to do, also in the partial last block column and row.
std::vector<std::uint8_t> swirl(int width, int height, unsigned seed) {
    // The cast comes before the product, so the multiplication is done in size_t and not in int.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-20, 20);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Distance from a centre at 40 % of the width and 60 % of the height. The cosine of it
            // gives rings, and the x * y term bends them more towards the far corner.
            const double r = std::hypot(x - width * 0.4, y - height * 0.6);
            const double v =
                128 + 90 * std::cos(2 * 3.14159265358979 * (r + 0.02 * x * y / 9.0) / 9.0);
            // The cosine part runs from 38 to 218 and the noise adds at most 20 either way, so
            // values stay within 18 to 238. The clamp matters only if those figures are raised.
            pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>(std::clamp(static_cast<int>(v) + noise(random), 0, 255));
        }
    }
    return pixels;
}

TEST(Grade, AnySizeGivesConsistentResults) {
    const std::pair<int, int> sizes[] = {{25, 25},   {31, 200},  {200, 33},  {257, 263},
                                         {605, 599}, {640, 480}, {2048, 40}, {37, 2048}};
    for (const auto& [w, h] : sizes) {
        // The seed comes from the size, 25025 for 25 x 25, so each size gets its own repeatable
        // noise.
        const auto pixels = swirl(w, h, static_cast<unsigned>(w * 1000 + h));
        const GradeResult r = grade(pixels.data(), w, h, 500);
        const std::string size = std::to_string(w) + " x " + std::to_string(h);
        // Accepts the two fixed-grade results as well, whose codes are above kGradeOk; only
        // invalid input is negative.
        ASSERT_GE(r.status, kGradeOk) << size;
        // Blocks are 8 pixels wide and a partial last one counts: 257 pixels give 264 / 8 = 33
        // blocks.
        EXPECT_EQ(r.maps.quality.width, (w + 7) / 8) << size;
        EXPECT_EQ(r.maps.quality.height, (h + 7) / 8) << size;
        EXPECT_EQ(r.binary.width, w) << size;
        EXPECT_GE(r.grade, 1) << size;
        EXPECT_LE(r.grade, 5) << size;
        for (const Minutia& m : r.minutiae) {
            EXPECT_TRUE(r.binary.inside(m.x, m.y)) << size;
            EXPECT_GE(m.reliability, 0.0) << size;
            EXPECT_LT(m.reliability, 1.0) << size;
        }
        // The third to the seventh feature must not increase from one to the next; i is the
        // zero-based index of the later one.
        for (int i = 3; i < 7; ++i) EXPECT_GE(r.features[i - 1], r.features[i]) << size;
        EXPECT_EQ(r.status == kGradeTooFewMinutiae, r.minutiae.size() <= 5) << size;
    }
}

TEST(Grade, ResolutionOnlyChangesTheReliabilityWindow) {
    const auto pixels = swirl(300, 300, 7);
    const GradeResult at500 = grade(pixels.data(), 300, 300, 500);
    // A resolution of -1 stands for 500, so these reliabilities must equal those at 500 exactly.
    const GradeResult unknown = grade(pixels.data(), 300, 300, -1);
    const GradeResult at1000 = grade(pixels.data(), 300, 300, 1000);
    ASSERT_EQ(at500.minutiae.size(), unknown.minutiae.size());
    ASSERT_EQ(at500.minutiae.size(), at1000.minutiae.size());
    // At 1000 ppi the positions must stay and at least one reliability must change. Single
    // minutiae may keep their value, so the differences are gathered over the whole list.
    bool some_differ = false;
    for (std::size_t i = 0; i < at500.minutiae.size(); ++i) {
        EXPECT_EQ(at500.minutiae[i].x, at1000.minutiae[i].x);
        EXPECT_EQ(at500.minutiae[i].reliability, unknown.minutiae[i].reliability);
        some_differ |= at500.minutiae[i].reliability != at1000.minutiae[i].reliability;
    }
    // An empty list has nothing that could differ, so it passes too.
    EXPECT_TRUE(at500.minutiae.empty() || some_differ);
}

}  // namespace
}  // namespace nfiq
