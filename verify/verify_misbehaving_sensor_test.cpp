// The verify page against a sensor library that breaks its contract (see
// scanner/testing/misbehaving_sensor_library.c): the station must survive it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "capture/testing_fakes.h"
#include "scanner/testing/misbehaving_sensor.h"
#include "verify/verify_page_logic.h"

namespace verify {
namespace {

using scanner::testing::eventually;
using scanner::testing::misbehaving_export;
using scanner::testing::misbehaving_library_file;
using Count = int (*)();

struct QuietView final : VerifyPageView {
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

struct LoadedScanner final : capture::SharedScanner {
    scanner::ISensor* sensor = nullptr;
    scanner::ISensor* sensorObject() const override { return sensor; }
    int deviceReady() const override { return sensor != nullptr ? 1 : 0; }
};

class MisbehavingSensor : public ::testing::Test {
protected:
    std::unique_ptr<VerifyPageLogic> loadedPage(const char* kind) {
        library = std::make_unique<scanner::SensorLibrary>(misbehaving_library_file(kind));
        if (library->Load() != scanner::kLoaded) return nullptr;
        shared.sensor = library->sensor();
        return std::make_unique<VerifyPageLogic>(store, view, shared, guard, ui.poster());
    }
    int count(const char* name) const { return misbehaving_export<Count>(*library, name)(); }

    images::FingerImageStore store;
    QuietView view;
    LoadedScanner shared;
    capture::CaptureGuard guard;
    capture::testing::UiQueue ui;
    std::unique_ptr<scanner::SensorLibrary> library;
};

TEST_F(MisbehavingSensor, CallbacksAfterThePageIsGoneAreAbandonedAndReachNothing) {
    auto page = loadedPage("late_callbacks");
    ASSERT_NE(page, nullptr);
    page->preview();
    ui.runOne();
    page->waitForWorker();
    EXPECT_EQ(view.result, "Successful to get image.");
    // Capture has returned, and the library keeps calling (while the page exists, it answers).
    ASSERT_TRUE(eventually([&] { return count("test_misbehaving_late_calls") > 5; }));

    page.reset();  // the station closes: the verify page goes first, the library stays loaded
    const int at_close = count("test_misbehaving_late_calls");
    // A call that was running at the close is counted by now; then count afresh.
    ASSERT_TRUE(eventually([&] { return count("test_misbehaving_late_calls") > at_close + 1; }));
    misbehaving_export<void (*)()>(*library, "test_misbehaving_reset_late")();
    ASSERT_TRUE(eventually([&] { return count("test_misbehaving_late_calls") >= 20; }));
    EXPECT_EQ(count("test_misbehaving_late_others"), 0) << "a late call was not answered 101";
    library->Unload();  // stops the library's thread
}

TEST_F(MisbehavingSensor, CaptureThatNeverReturnsDoesNotHoldTheStationOpen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto page = loadedPage("endless_capture");
            if (page == nullptr) std::_Exit(2);
            page->preview();
            if (!eventually([&] { return count("test_misbehaving_endless_frames") > 3; }))
                std::_Exit(3);
            page.reset();  // the verify page closes
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE),
        "abandon answered, capturing on\n.*has not returned from Capture.*without unloading");
}

}  // namespace
}  // namespace verify
