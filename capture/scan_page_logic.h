// The scan page without its widgets: finding and initialising a scanner, the capture options,
// the capture run on its worker thread with the per-frame callback, and All Clear.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "capture/capture_decisions.h"
#include "capture/capture_guard.h"
#include "capture/capture_return.h"
#include "capture/finger_selection.h"
#include "capture/scan_page_view.h"
#include "capture/sensor_provider.h"
#include "images/finger_image_store.h"
#include "scanner/capture_callback_routes.h"
#include "scanner/device_identity.h"

namespace capture {

inline constexpr int kDefaultTimeoutMs = 10000;
inline constexpr int kDefaultQualityThreshold = 30;
inline constexpr int kProbedDevices = 10;

// Logged when Find device or Initialize device is pressed while a capture holds the sensor
// (the library cannot be unloaded or the device reopened under it).
inline constexpr const char* kTextSensorBusy = "Device is busy.";

class ScanPageLogic {
public:
    ScanPageLogic(images::FingerImageStore& store, ScanPageView& view, StationLinks& links,
                  CaptureGuard& guard, UiPoster post,
                  std::unique_ptr<SensorProvider> library =
                      std::make_unique<LibrarySensorProvider>(),
                  scanner::DeviceChannel& driver = scanner::system_device_channel());
    // Ends a running capture (abandon, then wait) before the library is unloaded.
    ~ScanPageLogic();
    ScanPageLogic(const ScanPageLogic&) = delete;
    ScanPageLogic& operator=(const ScanPageLogic&) = delete;

    // Buttons.
    void findDevice();
    void initializeDevice();
    void preview();
    void grab();
    void allClear();
    void clickFinger(int slot);
    void switchMode(CaptureMode mode);

    // Options.
    void setManualScan(bool manual) { manualScan_ = manual ? 1 : 0; }
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    void setQualityThreshold(int threshold) { qualityThreshold_.store(threshold); }
    // An opaque handle passed to the library as its preview window.
    void setPreviewWindow(void* handle) { previewWindow_ = handle; }

    // The built-in virtual scanner lets the tester choose the finger on its platen and its
    // condition; before each capture this page puts the selected finger there.
    bool hasVirtualFinger() const;
    bool setVirtualFinger(int slot, int condition);
    void setVirtualCondition(int condition) { virtualCondition_ = condition; }
    int virtualCondition() const { return virtualCondition_; }

    // State the page paints from.
    const FingerSelection& selection() const { return selection_; }
    const std::uint8_t* captureImage() const { return captureImage_.get(); }
    bool imageShown() const { return imageShown_; }
    bool captureIdle() const { return captureIdle_.load() == 1; }
    bool deviceInitialized() const { return deviceInitialized_ != 0; }
    int deviceId() const { return deviceId_; }
    int timeoutMs() const { return timeoutMs_; }
    int qualityThreshold() const { return qualityThreshold_.load(); }
    int lastQuality() const { return counters_.lastQuality; }
    scanner::ISensor* sensor() const { return library_->sensor(); }

    // Blocks until the running capture's worker has returned from the library (tests).
    void waitForWorker();

private:
    static int onFrame(void* context, const scanner::CaptureProgress* info);
    int answerFrame(const scanner::CaptureProgress& info);
    void runCapture(CaptureMode mode, bool manual, int timeout_ms);
    void finishCapture(int result, CaptureMode mode, bool manual);
    void applyDeviceKind(int kind);

    images::FingerImageStore& store_;
    ScanPageView& view_;
    StationLinks& links_;
    CaptureGuard& guard_;
    UiPoster post_;
    std::unique_ptr<SensorProvider> library_;
    scanner::DeviceChannel& driver_;

    FingerSelection selection_;
    std::unique_ptr<std::uint8_t[]> captureImage_;
    bool imageShown_ = false;
    int deviceInitialized_ = 0;
    int deviceId_ = 0;
    int manualScan_ = 0;
    int timeoutMs_ = kDefaultTimeoutMs;
    void* previewWindow_ = nullptr;
    int virtualCondition_ = scanner::kFingerNormal;

    // Shared with the callback, which runs on the library's thread.
    std::atomic<int> grabRequest_{kNoRequest};
    std::atomic<int> captureIdle_{1};
    std::atomic<int> qualityThreshold_{kDefaultQualityThreshold};
    // Written by the callback while a capture runs, read on the user-interface thread after
    // the capture's end has been posted there.
    FrameCounters counters_;
    // What the running capture took when Preview started: it stores under this finger and
    // kind and names them in Grab's texts, whatever the operator clicks meanwhile.
    CaptureMode runMode_ = FlatOne;
    int runSlot_ = -1;
    bool runManual_ = false;

    std::thread worker_;
    CaptureReturn captureReturn_;
    // Removed first thing when the page closes; last here, so that it goes first anyway.
    scanner::CaptureCallbackRoute route_{this, &ScanPageLogic::onFrame};
};

}  // namespace capture
