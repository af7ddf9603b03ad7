/*
 * Checks the shared codes against tables of literal values: slots and standard finger positions in
 * both directions, the NFIQ grade in each quality field, and the rounded resolution units.
 */
#include "interchange/finger_codes.h"

#include <gtest/gtest.h>

#include "images/finger_position.h"

namespace interchange {
namespace {

TEST(FingerCodes, EverySlotHasItsStandardPosition) {
    struct Case {
        images::FingerPosition slot;
        int position;
    };
    const Case cases[] = {{images::RightThumb, 1},  {images::RightIndex, 2},
                          {images::RightMiddle, 3}, {images::RightRing, 4},
                          {images::RightLittle, 5}, {images::LeftThumb, 6},
                          {images::LeftIndex, 7},   {images::LeftMiddle, 8},
                          {images::LeftRing, 9},    {images::LeftLittle, 10}};
    // Right index is slot 3: 4 - 3 + 1 gives position 2, and 4 - (2 - 1) leads back to slot 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(images::kFingerLabels[c.slot]);
        EXPECT_EQ(standard_finger_position(c.slot), c.position);
        EXPECT_EQ(station_slot(c.position), c.slot);
    }
    // The two failure values differ because 0 is right little's slot but no finger's position.
    EXPECT_EQ(standard_finger_position(-1), 0);
    EXPECT_EQ(standard_finger_position(10), 0);
    EXPECT_EQ(station_slot(0), -1);
    EXPECT_EQ(station_slot(11), -1);
}

TEST(FingerCodes, NfiqGradeInEachQualityField) {
    struct Case {
        int nfiq, nqm, image_quality, minutiae_quality;
    };
    const Case cases[] = {{1, 1, 100, 100}, {3, 3, 60, 60},   {5, 5, 20, 20},
                          {0, 254, 254, 0}, {6, 254, 254, 0}, {-1, 254, 254, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nfiq);
        EXPECT_EQ(nqm_value(c.nfiq), c.nqm);
        EXPECT_EQ(image_record_quality(c.nfiq), c.image_quality);
        EXPECT_EQ(minutiae_record_quality(c.nfiq), c.minutiae_quality);
    }
}

TEST(FingerCodes, ResolutionUnits) {
    EXPECT_EQ(ppcm_from_ppi(500), 197);
    EXPECT_EQ(ppcm_from_ppi(1000), 394);
    // The five characters of NN.NN and the terminating zero fill this array exactly.
    char text[6];
    ppmm_text(500, text);
    EXPECT_STREQ(text, "19.69");
    ppmm_text(1000, text);
    EXPECT_STREQ(text, "39.37");
}

}  // namespace
}  // namespace interchange
