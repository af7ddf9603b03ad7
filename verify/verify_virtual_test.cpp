// Verification end to end on the built-in virtual scanner: ten flat fingers captured through the
// scan page's logic, the right index captured again on the verify page, then searched for.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "capture/scan_page_logic.h"
#include "capture/testing_fakes.h"
#include "verify/verify_page_logic.h"

namespace verify {
namespace {

using capture::testing::RecordingLinks;
using capture::testing::RecordingView;
using capture::testing::UiQueue;

struct LinkedScanner final : capture::SharedScanner {
    explicit LinkedScanner(const RecordingLinks& l) : links(l) {}
    const RecordingLinks& links;
    scanner::ISensor* sensorObject() const override { return links.sensorObject; }
    int deviceReady() const override { return links.deviceReady; }
};

struct QuietVerifyView final : VerifyPageView {
    std::mutex mutex;
    std::string result;
    void setResult(const std::string& t) override {
        std::lock_guard lock(mutex);
        result = t;
    }
    void showLiveFrame(const std::uint8_t*) override {}
    void setGrabText(const std::string&) override {}
    void setCaptureControlsEnabled(bool) override {}
    void drawCaptureImage() override {}
    void showComparison(const std::uint8_t*) override {}
    void showSource(SourceKind) override {}
    void setVerifying(bool) override {}
};

TEST(VerifyOnVirtualScanner, FindsTheRightIndexAmongTenFlatCaptures) {
    images::FingerImageStore store;
    RecordingView scanView;
    RecordingLinks links;
    capture::CaptureGuard guard;
    UiQueue ui;
    capture::ScanPageLogic scan(store, scanView, links, guard, ui.poster());
    scan.findDevice();
    ASSERT_EQ(scanView.scannerList, std::vector<std::string>{"OMRA07 (ID:00)"})
        << "the virtual scanner library (libtvsens05.so) was not found beside the tests";
    scan.initializeDevice();
    for (int slot = 0; slot < images::kFingerCount; ++slot) {
        scan.clickFinger(slot);
        scan.preview();
        ui.runOne();
        scan.waitForWorker();
        ASSERT_EQ(scanView.logLines().back(), "Success") << slot;
    }

    LinkedScanner shared(links);
    QuietVerifyView view;
    VerifyPageLogic page(store, view, shared, guard, ui.poster());
    ASSERT_TRUE(scan.setVirtualFinger(images::RightIndex, scanner::kFingerNormal));
    page.preview();
    // A flat verify capture ends on Grab, once the finger has settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    page.grab();
    ui.runOne();
    page.waitForWorker();
    ASSERT_EQ(view.result, "Successful to get image.");

    page.setSliderPosition(kDefaultSliderPosition);  // "Normal"
    EXPECT_EQ(page.verify().text, "Verify Success --- Right Index");
    page.setSourceKind(RollSource);  // nothing rolled was captured
    EXPECT_EQ(page.verify().text, "Verify Fail");
}

}  // namespace
}  // namespace verify
