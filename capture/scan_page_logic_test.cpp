/*
 * Runs the scan page's logic through operator workflows with a scripted sensor, driver and view,
 * so no window or hardware is needed. A press on Preview starts the worker thread, which sends the
 * scripted frames through the page's callback, then posts the capture's end to a queue. That end
 * takes effect only when the test thread calls runOne, and several tests use the gap to click
 * while a capture still counts as running. The scripted sensor fills each frame with the next
 * number from 1 up, so a stored first byte names its frame, and 255 means that nothing was stored.
 */
#include "capture/scan_page_logic.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "capture/testing_fakes.h"

namespace capture {
namespace {

using testing::RecordingLinks;
using testing::RecordingView;
using testing::ScriptedFrame;
using testing::ScriptedProvider;
using testing::ScriptedSensor;
using testing::UiQueue;

// A scripted driver: device 0 answers with the descriptor bytes 10..13 = 21 43 00 01.
class FakeDriver final : public scanner::DeviceChannel {
public:
    // Set to false, Open returns -1 and the page gets no identity to log; initialising still
    // succeeds.
    bool present = true;
    int Open(const char*, int) override { return present ? 3 : -1; }
    // Writes 18 bytes through the caller's pointer, whatever the request number, so the buffer
    // must hold at least that many.
    int Control(int, unsigned long, void* out) override {
        auto* d = static_cast<std::uint8_t*>(out);
        std::fill_n(d, 18, 0);
        // Each pair is low byte first: 21 43 reads as 0x4321 and 00 01 as 0x0100, the PID and FW
        // values that the identity line must show.
        d[10] = 0x21, d[11] = 0x43, d[12] = 0x00, d[13] = 0x01;
        return 0;
    }
    void Close(int) override {}
};

// The page keeps references to these members. Each test holds its page in a local variable, so the
// page is destroyed, and its worker ended, before the members it refers to.
class ScanPage : public ::testing::Test {
protected:
    // A nonzero loadResult makes every Load of this page's provider fail, which leaves its sensor
    // null.
    std::unique_ptr<ScanPageLogic> makePage(int loadResult = 0) {
        auto provider = std::make_unique<ScriptedProvider>(&sensor, loadResult);
        // Taken before the move, because the page owns the provider from then on. The pointer is
        // valid only while that page lives, and a second makePage redirects it to the newer page's
        // provider.
        provider_ = provider.get();
        return std::make_unique<ScanPageLogic>(store, view, links, guard, ui.poster(),
                                               std::move(provider), driver);
    }
    // Find and initialise device 0, then select a finger.
    std::unique_ptr<ScanPageLogic> readyPage(int slot = images::RightThumb) {
        auto page = makePage();
        page->findDevice();
        page->initializeDevice();
        // The finger comes last because initialising can change the mode and drop a selection, as
        // the flat-only test shows.
        page->clickFinger(slot);
        return page;
    }
    // Runs a capture to its end: the worker's result reaches the user-interface queue.
    void capture(ScanPageLogic& page) {
        // The page must be ready for a capture: runOne waits without a time limit, so a refused
        // Preview, which posts nothing, would hang the test here.
        page.preview();
        ui.runOne();
        page.waitForWorker();
    }
    std::vector<std::string> log() { return view.logLines(); }

    images::FingerImageStore store;
    RecordingView view;
    RecordingLinks links;
    // Shared with the verify page in the station; a test takes it directly to play that page's
    // capture.
    CaptureGuard guard;
    UiQueue ui;
    ScriptedSensor sensor;
    FakeDriver driver;
    ScriptedProvider* provider_ = nullptr;
};

// Devices 0 and 3 answer out of those probed, and the number is padded to two digits, so 3 is
// listed as 03. Finding a scanner shares the sensor object but leaves deviceReady at 0 until one
// is initialised.
TEST_F(ScanPage, FindDeviceListsAnsweringScannersInProbingOrder) {
    sensor.openable = {0, 3};
    auto page = makePage();
    page->findDevice();
    EXPECT_EQ(view.scannerList, (std::vector<std::string>{"OMRA07 (ID:00)", "OMRA07 (ID:03)"}));
    EXPECT_EQ(view.scannerText, "OMRA07 (ID:00)");
    EXPECT_EQ(log(), std::vector<std::string>{"Success Enumerate"});
    EXPECT_EQ(links.sensorObject, &sensor);
    EXPECT_EQ(links.deviceReady, 0);

    // Again: the loaded object is closed and unloaded before the new load.
    page->findDevice();
    // The provider counts an unload only when something was loaded, so two loads and one unload
    // show that the first object was released before the second load.
    EXPECT_EQ(provider_->loads, 2);
    EXPECT_EQ(provider_->unloads, 1);
}

// Covers two different failures: the library does not load, or it loads and no device answers.
// Only the second puts NONE in the list and still reports the enumeration as a success.
TEST_F(ScanPage, FindDeviceFailuresAreLogged) {
    auto page = makePage(/*loadResult=*/1);
    page->findDevice();
    EXPECT_EQ(log(), std::vector<std::string>{"Fail Enumerate"});
    EXPECT_EQ(links.sensorObject, nullptr);
    page->initializeDevice();  // nothing in the list
    EXPECT_EQ(log().back(), "Device not found...");

    sensor.openable = {};
    auto other = makePage();
    // Both pages write to the same view, so the list is emptied first to make sure that NONE comes
    // from this search.
    view.scannerList.clear();
    other->findDevice();
    EXPECT_EQ(view.scannerList, std::vector<std::string>{"NONE"});
    EXPECT_EQ(log().back(), "Success Enumerate... Device not found.");
}

// The ID is read from the list's text, not from a list position, so the text before the marker is
// free and the number needs no leading zero: "abc (ID:7)" opens device 7.
TEST_F(ScanPage, InitializeParsesTheTypedIdAndLogsTheIdentity) {
    sensor.openable = {0, 7};
    auto page = makePage();
    page->findDevice();
    view.scannerText = "abc (ID:7)";
    sensor.calls.clear();
    page->initializeDevice();
    // The order matters: the device is closed before it is opened again, and QueryInfo comes last,
    // so its result decides whether initialising succeeded.
    EXPECT_EQ(sensor.calls, (std::vector<std::string>{"Close", "Open 7", "Prepare", "Control 261",
                                                       "QueryInfo"}));
    EXPECT_EQ(page->deviceId(), 7);
    EXPECT_TRUE(page->deviceInitialized());
    EXPECT_EQ(links.deviceReady, 1);
    const auto lines = log();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"Init Success...", "FW: 0x0100, PID: 0x4321"}));

    // "NONE", or a marker at the start of the text, calls nothing in the library.
    for (const char* text : {"NONE", "(ID:3)"}) {
        view.scannerText = text;
        sensor.calls.clear();
        page->initializeDevice();
        EXPECT_TRUE(sensor.calls.empty()) << text;
        EXPECT_EQ(log().back(), "Device not found...");
        // The device was initialised before this loop; a failed attempt takes that state back, so
        // a later Preview cannot use the old device.
        EXPECT_FALSE(page->deviceInitialized());
    }
}

// A failing QueryInfo withdraws the sensor from the main window but keeps it loaded in the page,
// so the operator can press Initialize again without another search.
TEST_F(ScanPage, InitializeFailureKeepsTheObjectButNotTheMainWindowsLink) {
    sensor.openable = {0};
    sensor.queryInfoResult = 5;
    driver.present = false;
    auto page = makePage();
    page->findDevice();
    page->initializeDevice();
    EXPECT_EQ(log().back(), "Init Fail...");
    EXPECT_EQ(links.sensorObject, nullptr);
    EXPECT_EQ(page->sensor(), &sensor);

    sensor.queryInfoResult = 0;
    page->initializeDevice();  // no driver: no identity line, still initialised
    // The identity line would follow this one, so finding the success text last proves that none
    // was written.
    EXPECT_EQ(log().back(), "Init Success...");
    EXPECT_TRUE(page->deviceInitialized());
}

// Roll mode and a rolled selection are set up before initialising, so the test shows that a
// flat-only device undoes both: the mode returns to one flat finger and finger 2 is no longer
// selected.
TEST_F(ScanPage, FlatOnlyDeviceTurnsRollOffAndReturnsToOneFinger) {
    sensor.openable = {0};
    sensor.deviceKind = 1;
    auto page = makePage();
    page->findDevice();
    page->switchMode(Roll);
    page->clickFinger(2);
    page->initializeDevice();
    EXPECT_FALSE(view.rollEnabled);
    EXPECT_FALSE(links.verifyRoll);
    EXPECT_EQ(view.checkedMode, FlatOne);
    EXPECT_EQ(page->selection().mode(), FlatOne);
    EXPECT_EQ(page->selection().rollSelected()[2], 0);
}

// The finger is checked before the device: with neither present the operator is asked for a
// finger, and only once one is selected does the missing device show.
TEST_F(ScanPage, PreviewRefusesWithoutFingerOrDevice) {
    auto page = makePage();
    page->preview();
    EXPECT_EQ(view.status(), "Please select your finger...");
    EXPECT_EQ(log().back(), "Please select your finger...");
    page->clickFinger(4);
    page->preview();
    EXPECT_EQ(log().back(), "Device not initialized.");

    page->switchMode(FlatTwo);
    page->clickFinger(4);
    page->preview();  // one of two fingers
    EXPECT_EQ(log().back(), "Please select your finger...");
}

// Quality 31 just passes the default threshold of 30. The fourth such frame makes the callback
// answer stop, so the frame of quality 99 is not reported, and the progress stays at 31.
TEST_F(ScanPage, AutomaticFlatCaptureStoresAfterFourGoodFrames) {
    sensor.openable = {0};
    sensor.frames = {{31}, {31}, {31}, {31}, {99}};
    auto page = readyPage(images::RightThumb);
    page->preview();
    // These checks do not race with the worker: even if it has already left the library, the
    // capture's end waits in the queue until runOne.
    EXPECT_TRUE(view.grabEnabled);
    EXPECT_FALSE(view.allClearEnabled);
    EXPECT_FALSE(page->captureIdle());
    ui.runOne();
    page->waitForWorker();
    EXPECT_EQ(sensor.lastTimeoutMs, 10000);
    EXPECT_EQ(sensor.lastRolledOption, 0);
    EXPECT_EQ(view.liveFrames(), 4);  // the fifth frame was never reached
    EXPECT_EQ(log().back(), "Success");
    EXPECT_EQ(view.status(), "Success");
    EXPECT_EQ(store.flatImages(images::RightThumb)[0], 4);  // the fourth frame's bytes
    EXPECT_EQ(store.rollImages(images::RightThumb)[0], 255);
    EXPECT_EQ(page->selection().flatCaptured()[images::RightThumb], 1);
    EXPECT_EQ(page->selection().pendingCount(), 0);
    EXPECT_TRUE(page->captureIdle());
    EXPECT_FALSE(guard.busy());
    EXPECT_FALSE(view.grabEnabled);
    EXPECT_TRUE(view.allClearEnabled);
    EXPECT_EQ(view.progress(), 31);
}

// Two frames of 31 are too few to stop the capture, so the library's own result decides: 54 is a
// time-out and 57 a general failure. In the last case the library returns 0, but quality 20 is
// under 30, so the image is refused. The finger stays selected in each case, ready for another
// try.
TEST_F(ScanPage, FailuresKeepTheSelectionPendingAndStoreNothing) {
    struct Case {
        std::vector<std::uint32_t> qualities;
        int endResult;
        bool manual;
        std::string log, status;
    };
    const Case cases[] = {
        {{31, 31}, 54, false, "Fail: TIME OUT.", "TIME OUT - Try again"},
        {{31, 31}, 57, false, "Fail to get image.", "Fail to get image - Try again"},
        {{10, 20}, 0, false, "Fail to get image. (LOW QUALITY)", "LOW QUALITY - Try again"},
    };
    sensor.openable = {0};
    for (const Case& c : cases) {
        sensor.frames.clear();
        for (auto q : c.qualities) sensor.frames.push_back({q});
        sensor.resultWhenFramesEnd = c.endResult;
        auto page = readyPage(images::LeftIndex);
        capture(*page);
        EXPECT_EQ(log().back(), c.log);
        EXPECT_EQ(view.status(), c.status);
        EXPECT_EQ(page->selection().pendingCount(), 1);
        EXPECT_EQ(store.flatImages(images::LeftIndex)[0], 255);
    }
}

// The press comes after frame two has been answered, so frame three is the first whose callback
// can see it. By then at most three good frames have come, one short of the four that an automatic
// capture needs.
TEST_F(ScanPage, GrabBeforeFourGoodFramesIsATimeOut) {
    sensor.openable = {0};
    auto page = readyPage();
    sensor.frames = {{31}, {31, 0, [&] { page->grab(); }}, {31}};
    capture(*page);
    const auto lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Grab..."), lines.end());
    EXPECT_EQ(lines.back(), "Fail: TIME OUT.");
}

// Quality 5 is far below the threshold of 90, yet the image is stored, because in manual mode the
// operator decides. Grab is pressed after frame two and acts at frame three, whose bytes are
// stored. The time-out passed is 65535 instead of the page's 10000.
TEST_F(ScanPage, ManualCaptureWaitsForGrabAndIgnoresTheThreshold) {
    sensor.openable = {0};
    auto page = readyPage();
    page->setManualScan(true);
    page->setQualityThreshold(90);
    sensor.frames = {{5}, {5, 0, [&] { page->grab(); }}, {5}};
    capture(*page);
    EXPECT_EQ(sensor.lastTimeoutMs, 65535);
    EXPECT_EQ(log().back(), "Success");
    EXPECT_EQ(store.flatImages(images::RightThumb)[0], 3);
}

// In a rolled capture Grab has two meanings: the first press starts the roll and the next one
// gives it up.
TEST_F(ScanPage, RolledCaptureStartsOnGrabAndAbandonsOnSecondGrab) {
    sensor.openable = {0};
    auto page = makePage();
    page->findDevice();
    page->initializeDevice();
    page->switchMode(Roll);
    page->clickFinger(images::LeftThumb);

    // The press after frame two makes frame three answer with the start of the roll. The script
    // then goes on to frame four, and the library's result of 0 ends the capture with that frame's
    // image.
    sensor.frames = {{40}, {40, 0, [&] { page->grab(); }}, {40}, {40, 62}};
    sensor.resultWhenFramesEnd = 0;
    capture(*page);
    EXPECT_EQ(sensor.lastRolledOption, 1);
    const auto statuses = view.statuses();
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Start rolling ..."), statuses.end());
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Processing ..."), statuses.end());
    EXPECT_EQ(log().back(), "Success");
    EXPECT_EQ(store.rollImages(images::LeftThumb)[0], 4);
    EXPECT_EQ(page->selection().rollCaptured()[images::LeftThumb], 1);

    // Second run: Grab starts the roll, a second Grab abandons it.
    page->clickFinger(images::RightThumb);
    // Frame one's press starts the roll at frame two; the press after frame two makes frame three
    // answer abandon, so Capture returns 55.
    sensor.frames = {{40, 0, [&] { page->grab(); }}, {40, 0, [&] { page->grab(); }}, {40}};
    sensor.resultOnAbandon = 55;
    capture(*page);
    const auto lines = log();
    // One line for each run's first press; the press that abandons the roll does not add a third.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Start Rolling..."), 2);
    EXPECT_EQ(lines.back(), "Fail to get image.");
    EXPECT_EQ(store.rollImages(images::RightThumb)[0], 255);
}

// What the operator clicks while a capture runs changes neither the finger nor the kind that
// the capture stores under, marks captured and names in Grab's log line; a selection made
// meanwhile stays pending for the next capture.
TEST_F(ScanPage, ACaptureKeepsTheFingerAndKindItStartedWith) {
    sensor.openable = {0};
    // A single frame is enough here because the library itself returns 0 with quality 50, over the
    // threshold; the four-frame rule only decides when the callback stops a capture. Frame values
    // run on across captures, so the four captures below store 1, 2, 3 and 4.
    sensor.frames = {{50}};
    sensor.resultWhenFramesEnd = 0;
    auto page = readyPage(images::RightThumb);

    // A flat capture; meanwhile the operator turns to rolled capture and picks a finger there.
    page->preview();
    page->switchMode(Roll);
    page->clickFinger(images::LeftIndex);
    ui.runOne();
    page->waitForWorker();
    EXPECT_EQ(store.flatImages(images::RightThumb)[0], 1);
    EXPECT_EQ(store.rollImages(images::RightThumb)[0], 255);
    EXPECT_EQ(store.rollImages(images::LeftIndex)[0], 255);
    EXPECT_EQ(page->selection().flatCaptured()[images::RightThumb], 1);
    EXPECT_EQ(page->selection().rollCaptured()[images::RightThumb], 0);
    EXPECT_EQ(page->selection().rollCaptured()[images::LeftIndex], 0);
    // The page now shows rolled mode, where the right thumb has no print. Its flat print appears
    // on the button once the mode is flat again.
    EXPECT_EQ(page->selection().shownImage(images::RightThumb), ButtonImage::Plain);
    EXPECT_EQ(page->selection().shownImage(images::LeftIndex), ButtonImage::Roll);
    // Asserted, not just expected: without a pending finger the next Preview would be refused and
    // runOne would wait forever.
    ASSERT_EQ(page->selection().pendingCount(), 1);

    // The rolled capture of that finger; meanwhile the operator turns back to flat capture.
    page->preview();
    page->switchMode(FlatOne);
    ui.runOne();
    page->waitForWorker();
    EXPECT_EQ(store.rollImages(images::LeftIndex)[0], 2);
    EXPECT_EQ(store.flatImages(images::LeftIndex)[0], 255);
    EXPECT_EQ(page->selection().rollCaptured()[images::LeftIndex], 1);
    EXPECT_EQ(page->selection().flatCaptured()[images::LeftIndex], 0);
    EXPECT_EQ(page->selection().shownImage(images::RightThumb), ButtonImage::Flat);

    // A flat capture of the right middle; meanwhile the operator moves the selection to the
    // left ring. The print is the right middle's; the left ring is captured next.
    page->clickFinger(images::RightMiddle);
    page->preview();
    // A second click on a selected finger deselects it, which frees the single selection for the
    // left ring while the right middle is still being captured.
    page->clickFinger(images::RightMiddle);
    page->clickFinger(images::LeftRing);
    ui.runOne();
    page->waitForWorker();
    EXPECT_EQ(store.flatImages(images::RightMiddle)[0], 3);
    EXPECT_EQ(store.flatImages(images::LeftRing)[0], 255);
    EXPECT_EQ(page->selection().flatCaptured()[images::RightMiddle], 1);
    EXPECT_EQ(page->selection().flatCaptured()[images::LeftRing], 0);
    EXPECT_EQ(page->selection().shownImage(images::RightMiddle), ButtonImage::Flat);
    ASSERT_EQ(page->selection().pendingCount(), 1);
    ASSERT_EQ(page->selection().firstSelected(), images::LeftRing);
    capture(*page);
    EXPECT_EQ(store.flatImages(images::LeftRing)[0], 4);
    EXPECT_EQ(page->selection().pendingCount(), 0);
}

// Switches the mode in both directions during a capture: Grab must follow the kind fixed when
// Preview started, not the mode now shown.
TEST_F(ScanPage, GrabNamesTheKindOfTheRunningCapture) {
    sensor.openable = {0};
    sensor.frames = {};  // Capture returns at once; its end waits in the queue
    auto page = readyPage(images::RightThumb);
    page->preview();
    page->switchMode(Roll);
    page->grab();
    EXPECT_EQ(log().back(), "Grab...");
    ui.runOne();
    page->waitForWorker();

    page->clickFinger(images::LeftThumb);
    page->preview();
    page->switchMode(FlatOne);
    page->grab();
    EXPECT_EQ(log().back(), "Start Rolling...");
    ui.runOne();
    page->waitForWorker();
}

// Four frames of quality 50 would complete a one-finger capture. With two fingers selected the
// same frames end in a request to try again, and all slots stay white.
TEST_F(ScanPage, TwoFingerCaptureNeverStores) {
    sensor.openable = {0};
    auto page = makePage();
    page->findDevice();
    page->initializeDevice();
    page->switchMode(FlatTwo);
    page->clickFinger(2);
    page->clickFinger(7);
    sensor.frames = {{50}, {50}, {50}, {50}};
    capture(*page);
    EXPECT_EQ(log().back(), "One finger detected. Try again.");
    for (int s = 0; s < images::kFingerCount; ++s) EXPECT_EQ(store.flatImages(s)[0], 255);
}

TEST_F(ScanPage, SecondPreviewAndTheOtherPagesCaptureStartNothing) {
    sensor.openable = {0};
    auto page = readyPage();
    // The second press runs on the worker thread after the first frame, while Capture is still
    // inside the library.
    sensor.frames = {{10, 0, [&] { page->preview(); }}, {10}};
    capture(*page);
    const auto lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), ""), lines.end());

    // Succeeds only if the finished capture gave the guard back. The test now holds it and has to
    // release it itself.
    ASSERT_TRUE(guard.tryAcquire());  // the verify page's capture holds the sensor
    page->preview();
    EXPECT_EQ(log().back(), "");
    EXPECT_TRUE(page->captureIdle());
    page->findDevice();
    EXPECT_EQ(log().back(), "Device is busy.");
    // A refused search must leave the device as it was, or the operator would have to initialise
    // it again.
    EXPECT_TRUE(page->deviceInitialized());
    guard.release();
}

// Clearing reaches beyond the store: the page's own image, the selection, the last quality and the
// view are reset, and the verify and review pages are each told once.
TEST_F(ScanPage, AllClearWhitensEverythingAndTellsTheOtherPages) {
    sensor.openable = {0};
    sensor.frames = {{50}, {50}, {50}, {50}};
    auto page = readyPage();
    capture(*page);
    const std::size_t logged = log().size();
    page->allClear();
    EXPECT_EQ(store.flatImages(images::RightThumb)[0], 255);
    EXPECT_EQ(page->captureImage()[0], 255);
    EXPECT_EQ(page->selection().flatCaptured()[images::RightThumb], 0);
    EXPECT_EQ(page->selection().currentFinger(), -1);
    EXPECT_EQ(page->lastQuality(), 0);
    EXPECT_EQ(view.status(), "");
    EXPECT_EQ(view.progress(), 0);
    EXPECT_EQ(links.verifyCleared, 1);
    EXPECT_EQ(links.gradesHidden, 1);
    EXPECT_EQ(log().size(), logged);  // the log is never cleared
}

// The export is called through a plain function pointer, which cannot carry the fixture along, so
// the values land in globals. They start at -1 so that a missing call shows.
int g_platenSlot = -1, g_platenCondition = -1;
int record_platen(int slot, int condition) {
    g_platenSlot = slot;
    g_platenCondition = condition;
    return 0;
}

TEST_F(ScanPage, VirtualScannerGetsTheSelectedFingerBeforeEachCapture) {
    sensor.openable = {0};
    sensor.frames = {{50}, {50}, {50}, {50}};
    auto page = makePage();
    EXPECT_FALSE(page->hasVirtualFinger());  // nothing loaded yet
    provider_->virtualFingerExport = reinterpret_cast<void*>(&record_platen);
    page->findDevice();
    page->initializeDevice();
    ASSERT_TRUE(page->hasVirtualFinger());
    // Set before the capture because the finger and its condition are placed on the platen when
    // Preview runs.
    page->setVirtualCondition(scanner::kFingerWet);
    page->clickFinger(images::LeftRing);
    capture(*page);
    EXPECT_EQ(g_platenSlot, images::LeftRing);
    EXPECT_EQ(g_platenCondition, scanner::kFingerWet);
}

TEST_F(ScanPage, ClosingDuringACaptureAbandonsItBeforeUnloading) {
    sensor.openable = {0};
    sensor.resultWhenFramesEnd = 54;
    auto page = readyPage();
    // Frames keep coming until the callback answers the abandon.
    sensor.frames.assign(1000, ScriptedFrame{10});
    page->preview();
    // Destroying the page abandons the capture, waits for the worker and only then unloads. No
    // runOne follows, so an end posted by the worker is dropped unrun with the queue and cannot
    // touch the destroyed page.
    page.reset();  // must not hang, nor unload the library under the capture
    EXPECT_EQ(sensor.unloadsDuringCapture, 0);
    EXPECT_FALSE(sensor.inCapture);
    EXPECT_EQ(links.sensorObject, nullptr);
    EXPECT_FALSE(guard.busy());
}

}  // namespace
}  // namespace capture
