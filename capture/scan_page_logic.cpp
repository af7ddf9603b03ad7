/*
 * Drives the sensor from search to stored fingerprint. A device is found, then initialised, a
 * finger is chosen, and preview starts a worker thread that stays inside the library's Capture
 * while each frame is answered by answerFrame. When Capture returns, the worker posts
 * finishCapture to the user-interface thread, which judges the result, stores the image and frees
 * the sensor. The two threads share captureImage_, the frame counters and the atomic request,
 * threshold and idle flags; guard_ keeps any second capture off the same sensor.
 */
#include "capture/scan_page_logic.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "capture/scan_texts.h"

namespace capture {

using scanner::ISensor;

ScanPageLogic::ScanPageLogic(images::FingerImageStore& store, ScanPageView& view,
                             StationLinks& links, CaptureGuard& guard, UiPoster post,
                             std::unique_ptr<SensorProvider> library,
                             scanner::DeviceChannel& driver)
    : store_(store), view_(view), links_(links), guard_(guard), post_(std::move(post)),
      library_(std::move(library)), driver_(driver),
      captureImage_(std::make_unique<std::uint8_t[]>(images::kWorkImageBytes)) {
    // make_unique zeroes the buffer, so it is painted white here to show a blank page until the
    // first capture.
    std::fill_n(captureImage_.get(), images::kWorkImageBytes, images::kWhite);
}

ScanPageLogic::~ScanPageLogic() {
    // The library must not be unloaded under a thread that is still inside Capture: abandon
    // the capture, wait for the worker (a few seconds at most), and only then let the library go.
    grabRequest_.store(kStopRequested);
    route_.remove();  // frames from now on are answered "abandon" and reach nothing here
    // The bounded wait has to come before the join, which has no time limit. If Capture still has
    // not returned, the process ends with the library loaded, because unloading it would remove
    // code the thread is executing.
    if (!captureReturn_.waitFor(kCaptureReturnGrace)) end_process_leaving_library();
    waitForWorker();
    // Zero means finishCapture never ran, so the guard is still held by this page. Releasing it in
    // any other case could free a hold that belongs to the verify page.
    if (captureIdle_.load() == 0) guard_.release();
    library_->Unload();
    links_.setScanner(nullptr, 0);
}

void ScanPageLogic::waitForWorker() {
    // A thread that was never started or is already joined is not joinable, so repeated calls do
    // nothing. The worker itself must not call this.
    if (worker_.joinable()) worker_.join();
}

void ScanPageLogic::findDevice() {
    // Unloading or reopening the sensor under a running capture would pull the library away
    // from the thread inside Capture.
    if (guard_.busy()) {
        view_.log(kTextSensorBusy);
        return;
    }
    // Cleared before anything can fail, so after an unsuccessful search Preview and Grab are
    // refused until a device is initialised again.
    deviceInitialized_ = 0;
    if (library_->sensor() != nullptr) {
        // The sensor object belongs to the library, so it is closed while that is still loaded,
        // and the main window's pointer is withdrawn afterwards.
        library_->sensor()->Close();
        library_->Unload();
        links_.setScanner(nullptr, 0);
    }
    view_.setScannerList({});
    library_->Unload();  // anything left from an earlier failed load
    if (library_->Load() != scanner::kLoaded) {
        links_.setScanner(nullptr, 0);
        view_.log(kTextFailEnumerate);
        return;
    }
    // The main window's object is set now; deviceReady stays 0 until a device is initialised.
    links_.setScanner(library_->sensor(), 0);
    ISensor* sensor = library_->sensor();
    std::vector<std::string> entries;
    // Every index is tried and closed again, so no device stays open after the search. Gaps are
    // fine: if only 0 and 2 open, the list gets those two numbers.
    for (int i = 0; i < kProbedDevices; ++i) {
        if (sensor->Open(i, scanner::kOpenFlags) == 0) {
            sensor->Close();
            char entry[32];
            std::snprintf(entry, sizeof entry, kTextDeviceEntryFormat, i);
            entries.emplace_back(entry);
        }
    }
    if (entries.empty()) {
        view_.setScannerList({kTextNoDeviceEntry});
        view_.log(kTextEnumerateNoDevice);
    } else {
        view_.setScannerList(entries);
        view_.log(kTextEnumerateSuccess);
    }
}

void ScanPageLogic::initializeDevice() {
    if (guard_.busy()) {
        view_.log(kTextSensorBusy);
        return;
    }
    // From here on each early return leaves the page uninitialised, even if another device was
    // ready before.
    deviceInitialized_ = 0;
    const std::string text = view_.scannerListText();
    const std::size_t marker = text.find(kTextDeviceIdMarker);
    // A marker at the very start is refused as well; some text has to stand before it.
    if (marker == std::string::npos || marker == 0) {
        view_.log(kTextDeviceNotFound);
        return;
    }
    // The two characters after the marker, leading digits as a decimal number.
    const std::string digits = text.substr(marker + 4, 2);
    // atoi stops at the first character that is no digit: "12" gives 12 and "3x" gives 3. Without
    // a leading digit the result is 0.
    const int id = std::atoi(digits.c_str());

    ISensor* sensor = library_->sensor();
    links_.setScanner(nullptr, 0);
    if (sensor == nullptr) {
        // No library loaded (the operator typed an entry before Find device): nothing to open.
        view_.log(kTextInitFail);
        return;
    }
    // The device may still be open from an earlier initialisation, so it is closed before being
    // opened again, possibly under another number.
    sensor->Close();
    const int opened = sensor->Open(id, scanner::kOpenFlags);
    sensor->Prepare(scanner::kPrepareArgument);
    sensor->Control(scanner::kControlCommand, 0, 0, nullptr, 0, nullptr);
    scanner::SensorInfo info{};
    // The result of Open is judged only here, after Prepare and Control have been called in either
    // case. QueryInfo is skipped when Open failed.
    if (opened != 0 || sensor->QueryInfo(&info) != 0) {
        view_.log(kTextInitFail);
        return;
    }
    // The number, the link's ready flag and deviceInitialized_ are set together, once both Open
    // and QueryInfo have succeeded.
    deviceId_ = id;
    links_.setScanner(sensor, 1);
    deviceInitialized_ = 1;
    view_.log(kTextInitSuccess);
    scanner::LogDeviceIdentity(
        id, [this](std::string_view line) { view_.log(std::string(line)); }, driver_);
    applyDeviceKind(sensor->GetDeviceKind());
}

// A device that can roll leaves the chosen mode alone. Otherwise the page falls back to FlatOne in
// two steps, because checkMode only moves the mark in the view and switchMode changes the
// selection.
void ScanPageLogic::applyDeviceKind(int kind) {
    const bool roll = scanner::is_roll_capable(kind);
    links_.setVerifyRollEnabled(roll);
    view_.setRollCaptureEnabled(roll);
    if (!roll) {
        view_.checkMode(FlatOne);
        switchMode(FlatOne);
    }
}

void ScanPageLogic::clickFinger(int slot) {
    selection_.click(slot, view_);
    // The pictures depend on the selection, so they are refreshed after it has handled the click.
    view_.refreshFingerButtons();
}

void ScanPageLogic::switchMode(CaptureMode mode) {
    selection_.switchMode(mode);
    view_.refreshFingerButtons();
}

void ScanPageLogic::preview() {
    const int pending = selection_.pendingCount();
    // Two-finger mode needs two pending fingers: with one it is refused here, with two it goes on.
    if (pending == 0 || (selection_.mode() == FlatTwo && pending < 2)) {
        view_.setStatus(kTextSelectFinger);
        view_.log(kTextSelectFinger);
        return;
    }
    if (deviceInitialized_ == 0 || library_->sensor() == nullptr) {
        view_.log(kTextDeviceNotInitialized);
        return;
    }
    // A capture of this page, or of the verify page through the same sensor, is running: the
    // second Preview is refused alike, with an empty log line.
    if (captureIdle_.load() == 0 || !guard_.tryAcquire()) {
        view_.log("");
        return;
    }
    waitForWorker();  // the previous run's thread has posted its end and is returning
    view_.setGrabEnabled(true);
    view_.setAllClearEnabled(false);
    // Drops a grab or stop left over from the previous run, which would otherwise be applied to
    // the first frame of this one.
    grabRequest_.store(kNoRequest);
    captureIdle_.store(0);
    view_.setStatus(kTextPreviewCapturing);
    view_.log(kTextPreviewCapturing);
    imageShown_ = false;
    // Mode, slot and scan method are fixed for the run. The operator can go on clicking during the
    // capture without changing where its image is stored or how its frames are judged.
    runMode_ = selection_.mode();
    runSlot_ = selection_.firstSelected();
    runManual_ = manualScan_ != 0;
    // A manual scan uses its own time-out, and the operator's value is ignored.
    const int timeout = runManual_ ? scanner::kManualTimeoutMs : timeoutMs_;
    counters_.goodFrameCount = 0;
    // With a virtual scanner the finger has to lie on the platen before Capture begins.
    if (hasVirtualFinger()) setVirtualFinger(runSlot_, virtualCondition_);
    // Announced before the thread starts; otherwise a very quick run could report its return
    // before anyone expected one.
    captureReturn_.expect();
    // Assigning to a thread that is still joinable would terminate the process, which is why the
    // previous worker was joined above.
    worker_ = std::thread(&ScanPageLogic::runCapture, this, runMode_, runManual_, timeout);
}

void ScanPageLogic::runCapture(CaptureMode mode, bool manual, int timeout_ms) {
    ISensor* sensor = library_->sensor();
    // Set on every run, to 0 for flat captures too, so that a rolled setting from the run before
    // does not carry over.
    sensor->SetOption(scanner::kOptionRolled, mode == Roll ? 1 : 0);
    sensor->SetCallback(scanner::kCallbackKind, &scanner::route_capture_callback, this);
    // Blocks this worker until the capture ends. The frames shown meanwhile are read from the same
    // buffer that is passed here.
    const int result = sensor->Capture(captureImage_.get(), timeout_ms, previewWindow_,
                                       scanner::kCaptureModeArgument);
    sensor->SetCallback(scanner::kCallbackKind, nullptr, nullptr);
    // The outcome touches widgets and the store, so it is handled on the user-interface thread,
    // with the run's values copied into the function. Posting comes before returned(), so the
    // destructor's wait also covers the use of post_.
    post_([this, result, mode, manual] { finishCapture(result, mode, manual); });
    captureReturn_.returned();
}

int ScanPageLogic::onFrame(void* context, const scanner::CaptureProgress* info) {
    // A frame without context or data is answered with abandon before either pointer is used.
    if (context == nullptr || info == nullptr) return scanner::kAnswerAbandon;
    return static_cast<ScanPageLogic*>(context)->answerFrame(*info);
}

// Called during Capture, so it works with the run's fixed values and the atomics. The threshold is
// read afresh for each frame, so moving the slider affects a capture already under way.
int ScanPageLogic::answerFrame(const scanner::CaptureProgress& info) {
    view_.setProgress(static_cast<int>(info.quality));
    view_.showLiveFrame(captureImage_.get());
    const FrameAnswer a =
        answer_frame(info.quality, info.status, grabRequest_.load(), runManual_, runMode_,
                     qualityThreshold_.load(), counters_);
    if (a.status == StatusChange::Processing) view_.setStatus(kTextProcessing);
    if (a.status == StatusChange::StartRolling) view_.setStatus(kTextStartRollingStatus);
    return a.answer;
}

// Mode and scan method come from the run itself. runSlot_ still belongs to it as well, since
// preview refuses to start another until captureIdle_ is set below.
void ScanPageLogic::finishCapture(int result, CaptureMode mode, bool manual) {
    view_.setGrabEnabled(false);
    view_.setAllClearEnabled(true);
    const CaptureOutcome outcome =
        decide_capture(result, manual, mode, qualityThreshold_.load(), counters_);
    switch (outcome) {
        case CaptureOutcome::TimeOut:
            view_.log(kTextTimeOutLog);
            view_.setStatus(kTextTimeOutStatus);
            break;
        case CaptureOutcome::Failed:
            view_.log(kTextFailLog);
            view_.setStatus(kTextFailStatus);
            break;
        case CaptureOutcome::LowQuality:
            view_.log(kTextLowQualityLog);
            view_.setStatus(kTextLowQualityStatus);
            break;
        case CaptureOutcome::Stored:
            if (mode == Roll) {
                // The image is stored and the slot marked before the refresh, because the buttons
                // take their pictures from the selection.
                store_.storeCapture(images::ImageKind::Roll, runSlot_, captureImage_.get());
                selection_.markCaptured(mode, runSlot_);
                view_.refreshFingerButtons();
                view_.log(kTextSuccess);
                view_.setStatus(kTextSuccess);
            } else if (mode == FlatOne) {
                view_.setStatus(kTextProcessing);
                store_.storeCapture(images::ImageKind::Flat, runSlot_, captureImage_.get());
                selection_.markCaptured(mode, runSlot_);
                view_.refreshFingerButtons();
                view_.log(kTextSuccess);
                view_.setStatus(kTextSuccess);
            } else {
                // Two-finger images are never stored.
                view_.setStatus(kTextProcessing);
                view_.log(kTextOneFingerDetected);
                view_.setStatus(kTextOneFingerDetected);
            }
            break;
    }
    imageShown_ = true;
    captureIdle_.store(1);
    // The guard is released only after the store has taken the image, since the next capture
    // writes into the same buffer.
    guard_.release();
    // Drawn for every outcome, so after a time-out or failure the area shows whatever the buffer
    // holds.
    view_.drawCaptureImage();
}

void ScanPageLogic::grab() {
    if (deviceInitialized_ == 0 || library_->sensor() == nullptr) {
        view_.log(kTextGrabNoDevice);
        return;
    }
    // While a capture runs, its own kind names the request, not the mode chosen meanwhile.
    const CaptureMode mode = captureIdle_.load() == 0 ? runMode_ : selection_.mode();
    // The first press asks for a grab and a second one turns that into a stop. The request is only
    // stored here; the capture picks it up when its next frame is answered.
    if (grabRequest_.load() != kGrabRequested) {
        grabRequest_.store(kGrabRequested);
        view_.log(mode == Roll ? kTextStartRollingLog : kTextGrabLog);
    } else {
        grabRequest_.store(kStopRequested);
    }
}

// Wipes selection, stored images and the visible buffer together. The page turns the button off
// while a capture runs, so the library is not writing the buffer at the same time.
void ScanPageLogic::allClear() {
    imageShown_ = true;
    counters_.lastQuality = 0;
    selection_.clearAll();
    store_.clearAll();
    std::fill_n(captureImage_.get(), images::kImageBytes, images::kWhite);
    view_.refreshFingerButtons();
    view_.setStatus("");
    links_.clearVerifyResult();
    links_.hideReviewGrades();
    view_.drawCaptureImage();
    view_.setProgress(0);
}

bool ScanPageLogic::hasVirtualFinger() const {
    // The presence of this export is what marks the loaded library as a virtual scanner.
    return library_->FindExport(scanner::kSetVirtualFingerExport) != nullptr;
}

bool ScanPageLogic::setVirtualFinger(int slot, int condition) {
    // Looked up on each call instead of being cached, because Find device can unload the library
    // and leave an old address dangling.
    auto set = reinterpret_cast<scanner::SetVirtualFingerFunction>(
        library_->FindExport(scanner::kSetVirtualFingerExport));
    return set != nullptr && set(slot, condition) == 0;
}

}  // namespace capture
