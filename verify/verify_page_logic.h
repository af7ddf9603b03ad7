// The verify page without its widgets: one finger captured again (flat or rolled) through the
// shared sensor, and the search of the ten stored flat or rolled images for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "capture/capture_guard.h"
#include "capture/capture_return.h"
#include "capture/scan_page_view.h"
#include "capture/shared_scanner.h"
#include "images/finger_image_store.h"
#include "scanner/capture_callback_routes.h"
#include "scanner/sensor_library.h"
#include "verify/kept_templates.h"
#include "verify/verification_search.h"
#include "verify/verify_texts.h"

namespace verify {

enum SourceKind : int { FlatSource = 0, RollSource = 1 };
enum CaptureKind : int { FlatCapture = 0, RollCapture = 1 };

class VerifyPageView {
public:
    // These two may be called from the capture's worker or the library's thread; the page hands
    // them to the user-interface thread as queued calls with copies.
    virtual void setResult(const std::string& text) = 0;
    virtual void showLiveFrame(const std::uint8_t* frame) = 0;

    // User-interface thread only.
    virtual void setGrabText(const std::string& text) = 0;
    virtual void setCaptureControlsEnabled(bool enabled) = 0;  // "Flat", "Roll" and "Verify"
    virtual void drawCaptureImage() = 0;
    virtual void showComparison(const std::uint8_t* image) = 0;
    virtual void showSource(SourceKind kind) = 0;  // the thumbnails of the chosen kind

protected:
    ~VerifyPageView() = default;
};

// The callback's answer to one frame, as a table: status, request and capture kind.
struct VerifyFrameAnswer {
    int answer = 0;
    const char* result = nullptr;  // a result-label text to show, or null
};
VerifyFrameAnswer answer_verify_frame(std::int32_t status, int grab_request, CaptureKind kind);

class VerifyPageLogic {
public:
    VerifyPageLogic(images::FingerImageStore& store, VerifyPageView& view,
                    const capture::SharedScanner& scanner, capture::CaptureGuard& guard,
                    capture::UiPoster post, SearchTools tools = station_search_tools());
    // Ends a running capture (abandon, then wait), so the library is never pulled away from it.
    ~VerifyPageLogic();
    VerifyPageLogic(const VerifyPageLogic&) = delete;
    VerifyPageLogic& operator=(const VerifyPageLogic&) = delete;

    void preview();
    void grab();
    // The Verify button: the search, at once on the user-interface thread. Only the capture is
    // extracted; the stored images' templates were kept when they were stored.
    SearchResult verify();
    void setSourceKind(SourceKind kind);
    void setCaptureKind(CaptureKind kind) { captureKind_ = kind; }
    void setSliderPosition(int position) { sliderPosition_ = position; }
    void setPreviewWindow(void* handle) { previewWindow_ = handle; }

    SourceKind sourceKind() const { return sourceKind_; }
    CaptureKind captureKind() const { return captureKind_; }
    int sliderPosition() const { return sliderPosition_; }
    int grabRequest() const { return grabRequest_.load(); }
    bool captureIdle() const { return captureIdle_.load() == 1; }
    const std::uint8_t* captureImage() const { return store_.verifyCaptureImage(); }
    const std::uint8_t* comparisonImage() const { return store_.verifyProbeImage(); }
    const std::uint8_t* storedImage(int slot) const;
    KeptTemplates& keptTemplates() { return kept_; }

    void waitForWorker();

private:
    static int onFrame(void* context, const scanner::CaptureProgress* info);
    void runCapture(scanner::ISensor* sensor, CaptureKind kind);
    void finishCapture(int result);

    images::FingerImageStore& store_;
    VerifyPageView& view_;
    const capture::SharedScanner& scanner_;
    capture::CaptureGuard& guard_;
    capture::UiPoster post_;
    SearchTools tools_;

    SourceKind sourceKind_ = FlatSource;
    CaptureKind captureKind_ = FlatCapture;
    CaptureKind runKind_ = FlatCapture;
    int sliderPosition_ = kDefaultSliderPosition;
    void* previewWindow_ = nullptr;
    std::atomic<int> grabRequest_{0};
    std::atomic<int> captureIdle_{1};
    std::thread worker_;
    KeptTemplates kept_;
    capture::CaptureReturn captureReturn_;
    // Removed first thing when the page closes; last here, so that it goes first anyway.
    scanner::CaptureCallbackRoute route_{this, &VerifyPageLogic::onFrame};
};

}  // namespace verify
