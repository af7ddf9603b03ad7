// The dump layouts against the reference tool's own files for a few reference images.
#include "nfiq/minutiae_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "nfiq/nfiq_grade.h"
#include "nfiq/testing/reference_files.h"

namespace nfiq {
namespace {

// getline drops the line ends, and a newline at the very end of the text adds no empty last line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The reference's detailed lines go on with the neighbour list after the feature id.
std::string without_neighbours(const std::string& line) {
    // Our lines hold six colons and come back whole. A reference line is cut just before its
    // seventh, which keeps the space after the feature id and so matches the space our format
    // prints there.
    std::size_t colons = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == ':' && ++colons == 7) return line.substr(0, i);
    return line;
}

TEST(MinutiaeText, DumpsEqualTheReferenceFiles) {
    const std::vector<testing::ReferenceImage> all = testing::reference_images();
    if (all.empty()) GTEST_SKIP() << testing::missing_reference_message();
    constexpr int kSide = testing::kReferenceSide;
    for (const testing::ReferenceImage& ref : all) {
        // Only these three images are compared; the others are passed over before their files are
        // read.
        if (ref.name != "101_1" && ref.name != "108_6" && ref.name != "20_hstripes_p9_6min")
            continue;
        const auto grey = testing::read_raw_file(ref.input, kSide * kSide);
        ASSERT_TRUE(grey) << ref.input;
        const GradeResult result = grade(grey->data(), kSide, kSide, 500);
        const auto min_file = testing::read_text_file(ref.output(".min"));
        const auto xyt_file = testing::read_text_file(ref.output(".xyt"));
        ASSERT_TRUE(min_file && xyt_file) << ref.name;
        const std::vector<std::string> ours =
            lines_of(format_minutiae_list(result.minutiae, kSide, kSide));
        const std::vector<std::string> theirs = lines_of(*min_file);
        // The loop below indexes both lists with one counter, so a difference in length has to end
        // the test here.
        ASSERT_EQ(ours.size(), theirs.size()) << ref.name;
        for (std::size_t i = 0; i < ours.size(); ++i)
            EXPECT_EQ(without_neighbours(ours[i]), without_neighbours(theirs[i]))
                << ref.name << " line " << i;
        // This layout has no neighbour list to cut off, so the whole text must match, line ends
        // included.
        EXPECT_EQ(format_xyt_list(result.minutiae, kSide), *xyt_file) << ref.name;
    }
}

TEST(MinutiaeText, ThetaWrapsIntoTheCircle) {
    Minutia m;
    m.x = 5;
    m.y = 10;
    m.reliability = 0.01;
    m.direction = 28;  // 315 degrees: 270 - 315 wraps to 315
    // y is 600 - 10 = 590, and a reliability of 0.01 prints as quality 1.
    EXPECT_EQ(format_xyt_list({m}, 600), "5 590 315 1\n");
    m.direction = 0;
    EXPECT_EQ(format_xyt_list({m}, 600), "5 590 270 1\n");
}

}  // namespace
}  // namespace nfiq
