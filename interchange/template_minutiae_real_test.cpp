// The station's extractor on the four reference prints, its minutiae written as ISO records,
// compared with the reference records another extractor made of the same images: where both
// found a minutia at nearly the same place, their standard angles must agree. A direction
// convention turned round (180 degrees) or mirrored (clockwise) would fail this by far.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "extract/extractor_session.h"
#include "interchange/template_minutiae.h"
#include "interchange/test_files.h"

namespace interchange {
namespace {

constexpr int kSide = 600;
constexpr int kNearPx = 6;

double angle_difference(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

TEST(TemplateMinutiaeRealPrints, AnglesAgreeWithTheReferenceExtractor) {
    TVF_REQUIRE_REFERENCE();
    std::vector<double> differences;
    for (const char* name : {"101_1", "101_2", "102_1", "103_1"}) {
        SCOPED_TRACE(name);
        const auto image = testing::read_file(std::filesystem::path(TVF_SHARED_DATA_DIR) / "data" /
                                              "FVC2002_DB1_B" / (std::string(name) + ".600.raw"));
        if (image.size() != kSide * kSide) GTEST_SKIP() << "real prints missing";
        extract::ExtractorSession session;
        ASSERT_EQ(session.Init(kSide, kSide, 500, extract::kStandardTemplateSize), 0);
        std::vector<std::uint8_t> record(extract::kStandardTemplateSize);
        std::int32_t length = 0;
        const int rc = session.Extract(image, record, length, 0);
        ASSERT_TRUE(rc == extract::kExtractOk || rc == extract::kExtractPeriodOutOfRange);
        session.Shutdown();

        MinutiaeRecord ours;
        ASSERT_TRUE(
            minutiae_record_from_template(record, {}, MinutiaeFormat::Iso19794_2_2005, ours).ok());
        MinutiaeRecord theirs;
        ASSERT_TRUE(read_minutiae_record(testing::read_file(testing::reference_dir() / "fjfx" /
                                                            (std::string(name) + ".fjfx.iso")),
                                         MinutiaeFormat::Iso19794_2_2005, theirs)
                        .ok());
        ASSERT_GT(ours.views[0].minutiae.size(), 10u);
        for (const RecordMinutia& a : ours.views[0].minutiae)
            for (const RecordMinutia& b : theirs.views[0].minutiae)
                if (std::abs(a.x - b.x) <= kNearPx && std::abs(a.y - b.y) <= kNearPx)
                    differences.push_back(angle_difference(angle_degrees(ours.format, a.angle),
                                                           angle_degrees(theirs.format, b.angle)));
    }
    ASSERT_GE(differences.size(), 15u);
    std::sort(differences.begin(), differences.end());
    const double median = differences[differences.size() / 2];
    std::size_t within_45 = 0;
    for (double d : differences) within_45 += d <= 45.0 ? 1 : 0;
    EXPECT_LT(median, 20.0) << differences.size() << " pairs";
    EXPECT_GT(within_45 * 4, differences.size() * 3) << within_45 << " of " << differences.size();
}

}  // namespace
}  // namespace interchange
