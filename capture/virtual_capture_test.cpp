// The whole capture workflow on the built-in virtual scanner, through the scan page's logic:
// all ten flat and all ten rolled fingers, each stored in its own slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "capture/scan_page_logic.h"
#include "capture/testing_fakes.h"

namespace capture {
namespace {

using testing::RecordingLinks;
using testing::RecordingView;
using testing::UiQueue;

bool holds_a_print(const std::uint8_t* image) {
    const auto dark = std::count_if(image, image + images::kImageBytes,
                                    [](std::uint8_t v) { return v < 128; });
    return dark > 10000;
}

class VirtualCapture : public ::testing::Test {
protected:
    void SetUp() override {
        page = std::make_unique<ScanPageLogic>(store, view, links, guard, ui.poster());
        page->findDevice();
        ASSERT_EQ(view.scannerList, std::vector<std::string>{"OMRA07 (ID:00)"})
            << "the virtual scanner library (libtvsens05.so) was not found beside the tests";
        page->initializeDevice();
        ASSERT_TRUE(page->deviceInitialized());
        ASSERT_TRUE(page->hasVirtualFinger());
    }
    // Waits until the capture has delivered a few frames (the finger is on the platen).
    void waitForFrames(int frames) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (view.liveFrames() < frames && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    images::FingerImageStore store;
    RecordingView view;
    RecordingLinks links;
    CaptureGuard guard;
    UiQueue ui;
    std::unique_ptr<ScanPageLogic> page;
};

TEST_F(VirtualCapture, TenFlatAndTenRolledFingersEachInTheirSlot) {
    for (int slot = 0; slot < images::kFingerCount; ++slot) {
        page->clickFinger(slot);
        page->preview();
        ui.runOne();
        page->waitForWorker();
        ASSERT_EQ(view.logLines().back(), "Success") << "flat slot " << slot;
        EXPECT_EQ(page->selection().flatCaptured()[slot], 1);
    }

    page->switchMode(Roll);
    for (int slot = 0; slot < images::kFingerCount; ++slot) {
        page->clickFinger(slot);
        const int before = view.liveFrames();
        page->preview();
        waitForFrames(before + 3);
        page->grab();  // start rolling; the library completes the roll itself
        ui.runOne();
        page->waitForWorker();
        ASSERT_EQ(view.logLines().back(), "Success") << "rolled slot " << slot;
        EXPECT_EQ(page->selection().rollCaptured()[slot], 1);
    }

    for (int slot = 0; slot < images::kFingerCount; ++slot) {
        EXPECT_TRUE(holds_a_print(store.flatImages(slot))) << slot;
        EXPECT_TRUE(holds_a_print(store.rollImages(slot))) << slot;
        // Every slot holds its own finger's impression.
        if (slot > 0) {
            EXPECT_FALSE(std::equal(store.flatImages(slot), store.flatImages(slot) + images::kImageBytes,
                                    store.flatImages(slot - 1)));
        }
    }
}

}  // namespace
}  // namespace capture
