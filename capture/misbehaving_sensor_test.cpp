// The scan page against a sensor library that breaks its contract (see
// scanner/testing/misbehaving_sensor_library.c): the station must survive it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "capture/scan_page_logic.h"
#include "capture/testing_fakes.h"
#include "scanner/testing/misbehaving_sensor.h"

namespace capture {
namespace {

using scanner::testing::eventually;
using scanner::testing::misbehaving_export;
using scanner::testing::misbehaving_library_file;
using Count = int (*)();

class NoDriver final : public scanner::DeviceChannel {
public:
    int Open(const char*, int) override { return -1; }
    int Control(int, unsigned long, void*) override { return -1; }
    void Close(int) override {}
};

class MisbehavingSensor : public ::testing::Test {
protected:
    // Finds and initialises the library's scanner 0 and selects the right thumb.
    std::unique_ptr<ScanPageLogic> readyPage(const char* kind) {
        auto provider = std::make_unique<LibrarySensorProvider>(misbehaving_library_file(kind));
        provider_ = provider.get();
        auto page = std::make_unique<ScanPageLogic>(store, view, links, guard, ui.poster(),
                                                    std::move(provider), driver);
        page->findDevice();
        page->initializeDevice();
        page->clickFinger(images::RightThumb);
        return page;
    }
    int count(const char* name) const { return misbehaving_export<Count>(*provider_, name)(); }

    images::FingerImageStore store;
    testing::RecordingView view;
    testing::RecordingLinks links;
    CaptureGuard guard;
    testing::UiQueue ui;
    NoDriver driver;
    LibrarySensorProvider* provider_ = nullptr;
};

TEST_F(MisbehavingSensor, QueryInfoWritingFourKilobytesGetsAZeroedRecordThatLarge) {
    const auto page = readyPage("wide_query_info");
    EXPECT_EQ(view.logLines(), (std::vector<std::string>{"Success Enumerate", "Init Success..."}));
    EXPECT_TRUE(page->deviceInitialized());
    EXPECT_EQ(count("test_misbehaving_query_info_calls"), 1);
    EXPECT_EQ(count("test_misbehaving_query_info_zeroed"), 1);
}

TEST_F(MisbehavingSensor, CaptureThatNeverReturnsDoesNotHoldTheStationOpen) {
    // Closing answers abandon, waits a few seconds, then ends the process with the library
    // still loaded; in a child process, so that this test binary goes on.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto page = readyPage("endless_capture");
            page->preview();
            if (!eventually([&] { return count("test_misbehaving_endless_frames") > 3; }))
                std::_Exit(2);
            page.reset();  // the scan page closes
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE),
        "abandon answered, capturing on\n.*has not returned from Capture.*without unloading");
}

}  // namespace
}  // namespace capture
