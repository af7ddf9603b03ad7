#include "interchange/template_minutiae.h"

#include <gtest/gtest.h>

#include <cmath>

#include "interchange/finger_codes.h"
#include "template/finger_template.h"
#include "template/geometry_tables.h"

namespace interchange {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Template directions measured clockwise on the display (y down) become counter-clockwise
// standard angles; each row is checked in degrees and in both record units.
TEST(TemplateMinutiae, DirectionConventionOfEachFormat) {
    struct Case {
        int direction;  // 1/128 turn, from +x towards +y (down the image)
        double degrees;
        int iso, ansi;
    };
    const Case cases[] = {
        {0, 0.0, 0, 0},           // pointing right stays 0
        {32, 270.0, 192, 135},    // pointing down the image: 270 degrees
        {64, 180.0, 128, 90},     // pointing left
        {96, 90.0, 64, 45},       // pointing up the image: 90 degrees
        {1, 357.1875, 254, 179},  // just below +x on the display: 178.6 rounds to ANSI 179
        {127, 2.8125, 2, 1},      // just above +x: 1.41 rounds to ANSI 1
        {16, 315.0, 224, 158},    // down and right: 157.5 rounds half up to 158
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        EXPECT_DOUBLE_EQ(standard_degrees_from_direction128(c.direction), c.degrees);
        EXPECT_EQ(iso_angle_from_direction128(c.direction), c.iso);
        EXPECT_EQ(ansi_angle_from_direction128(c.direction), c.ansi);
    }
}

// For vectors all round the circle, the template's own direction of the vector, converted,
// gives a standard angle whose vector (cos theta, -sin theta) in pixel coordinates is the
// vector itself (within the template's 2.8-degree step).
TEST(TemplateMinutiae, ConvertedDirectionPointsTheSameWayOnTheImage) {
    for (int k = 0; k < 360; k += 5) {
        const double a = k * kPi / 180.0;
        const int dx = static_cast<int>(std::lround(100 * std::cos(a)));
        const int dy = static_cast<int>(std::lround(100 * std::sin(a)));
        const int d = tmpl::vector_direction(dx, dy);
        const double theta = standard_degrees_from_direction128(d) * kPi / 180.0;
        const double ux = std::cos(theta);
        const double uy = -std::sin(theta);
        const double cosine = (ux * dx + uy * dy) / std::hypot(dx, dy);
        EXPECT_GT(cosine, std::cos(3.0 * kPi / 180.0)) << "vector (" << dx << ", " << dy << ")";
    }
}

// A hand-made template: an ending whose ridge runs up the image from (310, 320), a
// bifurcation opening to the right at (250, 280), and two entries at the clamped magnitude.
TEST(TemplateMinutiae, HandMadeTemplateGivesBothRecords) {
    tmpl::FingerTemplate record{};
    tmpl::TemplateWriter writer(record, tmpl::Layout::Standard);
    writer.clear();
    writer.write_header(4, 300, 300);
    writer.write_minutia(0, {10, 20, tmpl::vector_direction(0, -40), true});
    writer.write_minutia(1, {-50, -20, tmpl::vector_direction(40, 0), false});
    writer.write_minutia(2, {-255, 0, 0, true});  // stood 255 or more pixels left: unknown
    writer.write_minutia(3, {0, 255, 0, false});
    TemplateSource source;
    source.position = standard_finger_position(3);  // right index slot
    source.impression = kLiveScanRolled;
    source.nfiq = 2;

    MinutiaeRecord iso;
    ASSERT_TRUE(
        minutiae_record_from_template(record, source, MinutiaeFormat::Iso19794_2_2005, iso).ok());
    EXPECT_EQ(iso.width, 600);
    EXPECT_EQ(iso.x_resolution, 197);
    ASSERT_EQ(iso.views.size(), 1u);
    const MinutiaeView& v = iso.views[0];
    EXPECT_EQ(v.position, 2);
    EXPECT_EQ(v.impression, 1);
    EXPECT_EQ(v.quality, 80);
    const std::vector<RecordMinutia> expected_iso = {{kMinutiaRidgeEnding, 310, 320, 64, 0},
                                                     {kMinutiaBifurcation, 250, 280, 0, 0}};
    EXPECT_EQ(v.minutiae, expected_iso);
    int dropped = -1;
    MinutiaeView ansi;
    ASSERT_TRUE(
        minutiae_view_from_template(record, source, MinutiaeFormat::Ansi378_2004, ansi, &dropped)
            .ok());
    EXPECT_EQ(dropped, 2);
    ASSERT_EQ(ansi.minutiae.size(), 2u);
    EXPECT_EQ(ansi.minutiae[0].angle, 45);
    EXPECT_EQ(ansi.minutiae[1].angle, 0);

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(write_minutiae_record(iso, bytes).ok());
    EXPECT_EQ(bytes.size(), 24u + 4 + 2 * 6 + 2);
    MinutiaeRecord back;
    ASSERT_TRUE(read_minutiae_record(bytes, MinutiaeFormat::Iso19794_2_2005, back).ok());
    EXPECT_EQ(back, iso);
}

TEST(TemplateMinutiae, RefusesTemplatesThatDoNotFitTheSource) {
    tmpl::FingerTemplate record{};
    tmpl::TemplateWriter writer(record, tmpl::Layout::Standard);
    writer.write_header(3, 300, 300);
    MinutiaeView view;
    TemplateSource other;
    other.width = 500;
    Result r = minutiae_view_from_template(record, other, MinutiaeFormat::Iso19794_2_2005, view);
    EXPECT_EQ(r.code, kInvalidValue);
    EXPECT_EQ(r.message, "template centre (300, 300) is not that of a 500 x 600 image");
    r = minutiae_view_from_template(std::span(record).first(399), {},
                                    MinutiaeFormat::Iso19794_2_2005, view);
    EXPECT_EQ(r.message, "template record of 399 bytes is neither 400 nor 256");
    TemplateSource huge;
    huge.width = huge.height = 20000;
    tmpl::TemplateWriter(record, tmpl::Layout::Standard).write_header(3, 10000, 10000);
    r = minutiae_view_from_template(record, huge, MinutiaeFormat::Iso19794_2_2005, view);
    EXPECT_EQ(r.message, "image size 20000 x 20000 is outside 1..16384");
    tmpl::TemplateWriter(record, tmpl::Layout::Standard).write_header(3, 300, 300);
    record[tmpl::kOffsetCount] = 81;
    r = minutiae_view_from_template(record, {}, MinutiaeFormat::Iso19794_2_2005, view);
    EXPECT_EQ(r.message, "template holds 81 minutiae, its layout has room for 80");
}

}  // namespace
}  // namespace interchange
