/*
 * Checks the hit test on bare rectangles, the thumbnail order, and one click followed by a view on
 * a real image store, without creating a widget. Two logic objects share that store, which shows
 * that viewing on the flat page leaves the roll buffers alone.
 */
#include "review/review_page_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace review {
namespace {

TEST(ReviewHitTest, StrictlyInsideAndInSlotOrder) {
    std::array<HitRect, images::kFingerCount> rects{};
    rects[4] = {10, 10, 50, 40};
    rects[7] = {30, 20, 80, 60};  // overlaps slot 4: the lower slot wins
    struct Case {
        int x, y, slot;
    };
    // The point (35, 30) lies in both rectangles and (60, 30) in slot 7 alone. (50, 20) is on the
    // right edge of slot 4 and the top edge of slot 7, so neither takes it.
    for (const Case c : {Case{11, 11, 4}, Case{10, 20, -1}, Case{50, 20, -1}, Case{20, 40, -1},
                         Case{35, 30, 4}, Case{60, 30, 7}, Case{79, 59, 7}, Case{80, 59, -1},
                         Case{200, 200, -1}})
        EXPECT_EQ(hit_test(rects, c.x, c.y), c.slot) << c.x << "," << c.y;
}

TEST(ReviewPage, ThumbnailsFollowTheReviewOrder) {
    EXPECT_EQ(ReviewPageLogic::thumbnailSlot(0), images::RightThumb);
    EXPECT_EQ(ReviewPageLogic::thumbnailSlot(4), images::RightLittle);
    EXPECT_EQ(ReviewPageLogic::thumbnailSlot(5), images::LeftThumb);
    EXPECT_EQ(ReviewPageLogic::thumbnailSlot(9), images::LeftLittle);
}

TEST(ReviewPage, ViewOfAnUncapturedFingerIsPoorAndKindsKeepTheirOwnBuffers) {
    images::FingerImageStore store;
    ReviewPageLogic flat(store, images::ImageKind::Flat);
    ReviewPageLogic roll(store, images::ImageKind::Roll);
    std::array<HitRect, images::kFingerCount> rects{};
    rects[images::RightThumb] = {0, 0, 100, 100};
    EXPECT_FALSE(flat.rightClick(rects, 0, 50));  // on the border: nothing selected
    EXPECT_EQ(flat.selectedFinger(), -1);
    ASSERT_TRUE(flat.rightClick(rects, 50, 50));
    EXPECT_EQ(flat.selectedFinger(), images::RightThumb);

    // One dark byte marks the rolled image. If the flat page copied the wrong kind, byte 0 of its
    // work copy would be 3 and not 255.
    std::vector<std::uint8_t> rolled(images::kImageBytes, 255);
    rolled[0] = 3;
    store.storeCapture(images::ImageKind::Roll, images::RightThumb, rolled.data());  // differs
    const GradePresentation p = flat.view();
    EXPECT_EQ(p.text, "Poor");
    EXPECT_EQ(p.background, (Rgb{120, 120, 120}));
    EXPECT_EQ(p.foreground, (Rgb{255, 255, 255}));
    EXPECT_EQ(store.flatQualityMap().width, 600);
    EXPECT_EQ(store.flatViewImage()[0], 255);
    EXPECT_EQ(store.rollQualityMap().width, 0);  // untouched by the flat page
    EXPECT_EQ(roll.workCopy(), store.rollViewImage());
}

}  // namespace
}  // namespace review
