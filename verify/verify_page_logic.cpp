/*
 * Runs one capture on the shared sensor from a worker thread, then compares the result with the
 * stored fingers. preview() claims the guard and starts the worker; each frame reaches onFrame,
 * which turns the atomic grabRequest_ into the sensor's answer. When Capture returns, the worker
 * posts finishCapture, which gives the guard back. grab() only changes the request, so it takes
 * effect at the next live frame. verify() reads the capture image that the last run left in the
 * store.
 */
#include "verify/verify_page_logic.h"

#include <algorithm>
#include <array>

#include "capture/capture_decisions.h"
#include "scanner/sensor_codes.h"

namespace verify {

using capture::kGrabRequested;
using capture::kNoRequest;
using capture::kStopRequested;

// The status is judged before the request, so a roll being processed is never cut short by a
// button press. The grab request is not cleared here: in a rolled capture each later live frame
// gets the start-roll answer again until a second grab turns it into abandon.
VerifyFrameAnswer answer_verify_frame(std::int32_t status, int grab_request, CaptureKind kind) {
    if (status == scanner::kFrameProcessingRoll) return {scanner::kAnswerContinue, kTextProcessing};
    if (status != scanner::kFrameLive) return {scanner::kAnswerStop, nullptr};
    if (grab_request == kGrabRequested) {
        if (kind == RollCapture) return {scanner::kAnswerStartRoll, kTextStartRollingStatus};
        return {scanner::kAnswerStop, nullptr};
    }
    if (grab_request == kStopRequested) return {scanner::kAnswerAbandon, nullptr};
    return {scanner::kAnswerContinue, nullptr};
}

// kept_ is built from the member tools_, not from the parameter, which has been moved from by
// then; this relies on tools_ being declared before kept_.
VerifyPageLogic::VerifyPageLogic(images::FingerImageStore& store, VerifyPageView& view,
                                 const capture::SharedScanner& scanner,
                                 capture::CaptureGuard& guard, capture::UiPoster post,
                                 SearchTools tools)
    : store_(store), view_(view), scanner_(scanner), guard_(guard), post_(std::move(post)),
      tools_(std::move(tools)), kept_(store, tools_.extract) {}

VerifyPageLogic::~VerifyPageLogic() {
    grabRequest_.store(kStopRequested);
    route_.remove();  // frames from now on are answered "abandon" and reach nothing here
    if (!captureReturn_.waitFor(capture::kCaptureReturnGrace))
        capture::end_process_leaving_library();
    waitForWorker();
    // Still 0 when finishCapture has not run, so the guard is still held for this page.
    if (captureIdle_.load() == 0) guard_.release();
}

void VerifyPageLogic::waitForWorker() {
    if (worker_.joinable()) worker_.join();
}

const std::uint8_t* VerifyPageLogic::storedImage(int slot) const {
    return sourceKind_ == FlatSource ? store_.flatImages(slot) : store_.rollImages(slot);
}

void VerifyPageLogic::setSourceKind(SourceKind kind) {
    std::fill_n(store_.verifyProbeImage(), images::kImageBytes, images::kWhite);
    sourceKind_ = kind;
    view_.showSource(kind);
    view_.showComparison(store_.verifyProbeImage());
}

// The idle flag is tested before tryAcquire, so a page already capturing never touches the guard.
void VerifyPageLogic::preview() {
    scanner::ISensor* sensor = scanner_.sensorObject();
    if (scanner_.deviceReady() == 0 || sensor == nullptr) {
        view_.setResult(kTextDeviceNotInitialized);
        return;
    }
    // A capture of this page, or of the scan page through the same sensor, is running: the
    // second Preview is refused alike, with an empty result label.
    if (captureIdle_.load() == 0 || !guard_.tryAcquire()) {
        view_.setResult("");
        return;
    }
    // A finished thread stays joinable, and assigning to a joinable std::thread terminates the
    // process.
    waitForWorker();
    // A grab left from the previous run would otherwise end this one at its first live frame.
    grabRequest_.store(kNoRequest);
    captureIdle_.store(0);
    view_.setResult(kTextPreviewCapturing);
    view_.setCaptureControlsEnabled(false);
    // The frames are answered by this copy, so setCaptureKind during a run does not change the
    // running capture.
    runKind_ = captureKind_;
    captureReturn_.expect();
    worker_ = std::thread(&VerifyPageLogic::runCapture, this, sensor, runKind_);
}

void VerifyPageLogic::runCapture(scanner::ISensor* sensor, CaptureKind kind) {
    sensor->SetOption(scanner::kOptionRolled, kind == RollCapture ? 1 : 0);
    sensor->SetCallback(scanner::kCallbackKind, &scanner::route_capture_callback, this);
    const int result = sensor->Capture(store_.verifyCaptureImage(), scanner::kManualTimeoutMs,
                                       previewWindow_, scanner::kCaptureModeArgument);
    sensor->SetCallback(scanner::kCallbackKind, nullptr, nullptr);
    // Posted because finishCapture calls view methods reserved for the user-interface thread.
    post_([this, result] { finishCapture(result); });
    captureReturn_.returned();
}

int VerifyPageLogic::onFrame(void* context, const scanner::CaptureProgress* info) {
    if (context == nullptr || info == nullptr) return scanner::kAnswerAbandon;
    auto* self = static_cast<VerifyPageLogic*>(context);
    self->view_.showLiveFrame(self->store_.verifyCaptureImage());
    const VerifyFrameAnswer a = answer_verify_frame(info->status, self->grabRequest_.load(),
                                                    self->runKind_);
    if (a.result != nullptr) self->view_.setResult(a.result);
    return a.answer;
}

void VerifyPageLogic::finishCapture(int result) {
    // A flat capture ended by Grab returns as stopped, so that counts as an image too.
    const bool delivered = result == scanner::kCaptureCompleted || result == scanner::kCaptureStopped;
    view_.setResult(delivered ? kTextCaptured : kTextCaptureFailed);
    view_.drawCaptureImage();
    captureIdle_.store(1);
    guard_.release();
    view_.setCaptureControlsEnabled(true);
    view_.setGrabText(kTextGrab);
}

void VerifyPageLogic::grab() {
    // A second press while a grab is pending asks for abandon instead.
    if (grabRequest_.load() == kGrabRequested) {
        grabRequest_.store(kStopRequested);
        view_.setGrabText(kTextGrab);
        return;
    }
    grabRequest_.store(kGrabRequested);
    if (captureKind_ == RollCapture) {
        view_.setGrabText(kTextStop);
        view_.setResult(kTextStartRollingGrab);
    } else {
        view_.setResult(kTextGrab);
    }
}

SearchResult VerifyPageLogic::verify() {
    view_.setResult(kTextProcessing);
    view_.drawCaptureImage();
    const images::ImageKind kind =
        sourceKind_ == FlatSource ? images::ImageKind::Flat : images::ImageKind::Roll;
    std::array<StoredFinger, images::kFingerCount> stored{};
    for (int slot = 0; slot < images::kFingerCount; ++slot)
        stored[static_cast<std::size_t>(slot)] = {store_.image(kind, slot), &kept_.of(kind, slot)};
    // A copy, so the comparing hook, which holds this, lasts for this search only.
    SearchTools tools = tools_;
    tools.comparing = [this](int, const std::uint8_t* image) {
        std::copy_n(image, images::kImageBytes, store_.verifyProbeImage());
        view_.showComparison(store_.verifyProbeImage());
    };
    SearchResult result = search_stored_fingers(store_.verifyCaptureImage(), stored,
                                                matcher_level(sliderPosition_), tools);
    view_.setResult(result.text);
    return result;
}

}  // namespace verify
