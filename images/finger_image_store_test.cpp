/*
 * Exercises the finger tables and the image store through their public interface. The store tests
 * write recognisable bytes in place of white (255), then check which buffers changed and which did
 * not. An observer that logs each call together with a pixel read back from the store shows both
 * the order of the calls and that each came after its change.
 */
#include "images/finger_image_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace images {
namespace {

bool all_white(const std::uint8_t* p, std::size_t n) {
    return std::all_of(p, p + n, [](std::uint8_t b) { return b == kWhite; });
}

TEST(FingerPositions, ReviewOrderAndLabels) {
    EXPECT_EQ(kReviewOrder, (std::array<FingerPosition, 10>{
                                RightThumb, RightIndex, RightMiddle, RightRing, RightLittle,
                                LeftThumb, LeftIndex, LeftMiddle, LeftRing, LeftLittle}));
    EXPECT_STREQ(kFingerLabels[RightThumb], "Right Thumb");
    EXPECT_STREQ(kFingerLabels[LeftLittle], "Left Little");
    EXPECT_EQ(kFingerButtonIds[RightIndex], 1002);
    // 1003 lies within the span of the button ids, 1001 to 1011, but must not be given to a
    // finger.
    EXPECT_EQ(std::count(kFingerButtonIds.begin(), kFingerButtonIds.end(), 1003), 0);
}

TEST(FingerImageStore, StartsWhiteStoresByKindAndClearsEverything) {
    FingerImageStore store;
    for (int slot = 0; slot < kFingerCount; ++slot) {
        EXPECT_TRUE(all_white(store.flatImages(slot), kImageBytes));
        EXPECT_TRUE(all_white(store.rollImages(slot), kImageBytes));
    }
    EXPECT_TRUE(all_white(store.flatViewImage(), kWorkImageBytes));
    EXPECT_TRUE(all_white(store.flatQualityMap().pixels, kQualityMapBytes));

    std::vector<std::uint8_t> capture(kImageBytes, 7);
    // Taken before the store and the clear, for the address comparison at the end.
    const std::uint8_t* const thumb = store.flatImages(RightThumb);
    store.storeCapture(ImageKind::Flat, RightThumb, capture.data());
    // The last of the 600 x 600 bytes: a copy that stopped short would leave 255 here.
    EXPECT_EQ(store.flatImages(RightThumb)[359999], 7);
    EXPECT_TRUE(all_white(store.rollImages(RightThumb), kImageBytes));
    EXPECT_TRUE(all_white(store.flatImages(RightIndex), kImageBytes));

    // Dirtied over the whole length, spare bytes included, so that the checks below can tell where
    // the whitening stops.
    std::fill_n(store.verifyProbeImage(), kWorkImageBytes, 1);
    std::fill_n(store.rollQualityMap().pixels, kQualityMapBytes, 1);
    store.rollQualityMap().width = 620;
    store.clearAll();
    EXPECT_TRUE(all_white(store.flatImages(RightThumb), kImageBytes));
    EXPECT_TRUE(all_white(store.verifyProbeImage(), kImageBytes));
    EXPECT_TRUE(all_white(store.rollQualityMap().pixels, kImageBytes));
    // Only the image part is whitened; the spare bytes and the map's size stay as they were.
    EXPECT_EQ(store.verifyProbeImage()[kImageBytes], 1);
    EXPECT_EQ(store.rollQualityMap().width, 620);
    EXPECT_EQ(store.flatImages(RightThumb), thumb);  // addresses never move
}

struct RecordingObserver final : StoreObserver {
    std::vector<std::string> heard;
    // Must be set before the observer is attached, since both callbacks read through it.
    const FingerImageStore* store = nullptr;
    void imageStored(ImageKind kind, int slot) override {
        // Told after the copy: the new image is there to be read.
        heard.push_back((kind == ImageKind::Flat ? "flat " : "roll ") + std::to_string(slot) +
                        " " + std::to_string(store->image(kind, slot)[0]));
    }
    void allCleared() override {
        heard.push_back("cleared " + std::to_string(store->flatImages(0)[0]));
    }
};

TEST(FingerImageStore, TheObserverHearsOfEveryChangeAfterItIsMade) {
    FingerImageStore store;
    RecordingObserver observer;
    observer.store = &store;
    std::vector<std::uint8_t> capture(kImageBytes, 7);
    store.storeCapture(ImageKind::Flat, LeftRing, capture.data());  // nobody listens yet
    store.setObserver(&observer);
    store.storeCapture(ImageKind::Roll, RightLittle, capture.data());
    // Changes just the byte that the observer logs, so its entries tell this image from the
    // earlier one.
    capture[0] = 9;
    store.storeCapture(ImageKind::Flat, RightLittle, capture.data());
    // Storing an identical image is still a change to report: the store does not compare contents.
    store.storeCapture(ImageKind::Flat, RightLittle, capture.data());
    store.clearAll();
    store.setObserver(nullptr);
    store.clearAll();
    // RightLittle is slot 0. The LeftRing store came before attaching and the second clear after
    // detaching, so neither is logged.
    EXPECT_EQ(observer.heard, (std::vector<std::string>{"roll 0 7", "flat 0 9", "flat 0 9",
                                                        "cleared 255"}));
}

}  // namespace
}  // namespace images
