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
};

// Every template the verify page keeps is exactly what extracting the stored image, with its
// corner mark, gives at this moment.
void expect_kept_templates_exact(VerifyPageLogic& page, const images::FingerImageStore& store,
                                 const char* when) {
    const SearchTools tools = station_search_tools();
    for (images::ImageKind kind : {images::ImageKind::Flat, images::ImageKind::Roll}) {
        for (int slot = 0; slot < images::kFingerCount; ++slot) {
            const KeptTemplate& kept = page.keptTemplates().of(kind, slot);
            const KeptTemplate now = make_kept_template(tools.extract, store.image(kind, slot));
            EXPECT_EQ(kept.code, now.code) << when << ", slot " << slot;
            EXPECT_EQ(kept.record, now.record) << when << ", slot " << slot;
        }
    }
}

class VerifyOnVirtualScanner : public ::testing::Test {
protected:
    void SetUp() override {
        scan.findDevice();
        ASSERT_EQ(scanView.scannerList, std::vector<std::string>{"OMRA07 (ID:00)"})
            << "the virtual scanner library (libtvsens05.so) was not found beside the tests";
        scan.initializeDevice();
    }
    void captureFlat(int slot) {
        scan.clickFinger(slot);
        scan.preview();
        ui.runOne();
        scan.waitForWorker();
        ASSERT_EQ(scanView.logLines().back(), "Success") << slot;
    }
    void captureRolled(int slot) {
        scan.clickFinger(slot);
        const int before = scanView.liveFrames();
        scan.preview();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (scanView.liveFrames() < before + 3 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        scan.grab();  // start rolling; the library completes the roll itself
        ui.runOne();
        scan.waitForWorker();
        ASSERT_EQ(scanView.logLines().back(), "Success") << slot;
    }

    images::FingerImageStore store;
    RecordingView scanView;
    RecordingLinks links;
    capture::CaptureGuard guard;
    UiQueue ui;
    capture::ScanPageLogic scan{store, scanView, links, guard, ui.poster()};
    LinkedScanner shared{links};
    QuietVerifyView view;
    // As in the station, the verify page exists before the first capture.
    VerifyPageLogic page{store, view, shared, guard, ui.poster()};
};

TEST_F(VerifyOnVirtualScanner, FindsTheRightIndexAmongTenFlatCaptures) {
    for (int slot = 0; slot < images::kFingerCount; ++slot) ASSERT_NO_FATAL_FAILURE(captureFlat(slot));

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

TEST_F(VerifyOnVirtualScanner, KeptTemplatesFollowCapturesRecapturesAndAllClear) {
    for (int slot : {images::RightThumb, images::LeftIndex, images::LeftLittle})
        ASSERT_NO_FATAL_FAILURE(captureFlat(slot));
    scan.switchMode(capture::Roll);
    for (int slot : {images::RightThumb, images::RightRing}) ASSERT_NO_FATAL_FAILURE(captureRolled(slot));
    expect_kept_templates_exact(page, store, "after captures");
    EXPECT_TRUE(page.keptTemplates().of(images::ImageKind::Flat, images::LeftIndex).usable());
    EXPECT_TRUE(page.keptTemplates().of(images::ImageKind::Roll, images::RightThumb).usable());

    // The left index again, dry this time, and the rolled right thumb again: new prints.
    scan.switchMode(capture::FlatOne);
    const std::vector<std::uint8_t> before(store.flatImages(images::LeftIndex),
                                           store.flatImages(images::LeftIndex) + images::kImageBytes);
    scanView.answerYes = true;  // "Already captured, do you retry ?"
    scan.clickFinger(images::LeftIndex);
    scan.setVirtualCondition(scanner::kFingerDry);
    ASSERT_NO_FATAL_FAILURE(captureFlat(images::LeftIndex));
    EXPECT_FALSE(std::equal(before.begin(), before.end(), store.flatImages(images::LeftIndex)));
    scan.setVirtualCondition(scanner::kFingerNormal);
    scan.switchMode(capture::Roll);
    scan.clickFinger(images::RightThumb);
    ASSERT_NO_FATAL_FAILURE(captureRolled(images::RightThumb));
    expect_kept_templates_exact(page, store, "after re-captures");

    scan.allClear();
    expect_kept_templates_exact(page, store, "after All Clear");
    ASSERT_NO_FATAL_FAILURE(captureRolled(images::LeftMiddle));
    expect_kept_templates_exact(page, store, "after a capture following All Clear");
}

}  // namespace
}  // namespace verify
