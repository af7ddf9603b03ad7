// What the scan page's logic shows and asks, and what it shares with the rest of the station.
// The Qt page implements ScanPageView; the main window implements StationLinks. Tests implement
// both with recorders, so the whole scan workflow runs without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "capture/capture_mode.h"
#include "capture/finger_selection.h"
#include "sequence/session_templates.h"

namespace scanner {
class ISensor;
}

namespace capture {

class ScanPageView : public SelectionPrompts {
public:
    // These four may be called from the capture's worker thread or the sensor library's
    // thread; the implementation hands each one to the user-interface thread as a queued call
    // carrying copies (the frame is copied before the call returns).
    virtual void log(const std::string& line) = 0;
    virtual void setStatus(const std::string& text) = 0;
    virtual void setProgress(int quality) = 0;
    virtual void showLiveFrame(const std::uint8_t* frame) = 0;

    // The rest is called on the user-interface thread only.
    virtual void setGrabEnabled(bool enabled) = 0;
    virtual void setAllClearEnabled(bool enabled) = 0;
    virtual void setRollCaptureEnabled(bool enabled) = 0;
    virtual void checkMode(CaptureMode mode) = 0;
    virtual void refreshFingerButtons() = 0;  // from FingerSelection::shownImage
    // Replaces the scanner list (the list sorts its entries) and selects its first entry.
    virtual void setScannerList(const std::vector<std::string>& entries) = 0;
    virtual std::string scannerListText() = 0;
    virtual void drawCaptureImage() = 0;  // the page's capture image, in the image area

protected:
    ~ScanPageView() = default;
};

// What passes between the scan page and the main window or the other pages.
class StationLinks {
public:
    // The main window's shared scanner values: the loaded object (or null) and deviceReady.
    virtual void setScanner(scanner::ISensor* sensorObject, int deviceReady) = 0;
    virtual void setVerifyRollEnabled(bool enabled) = 0;
    virtual void clearVerifyResult() = 0;
    virtual void hideReviewGrades() = 0;
    // The templates the station keeps of the stored prints, each made when its image was
    // stored; a slot that holds no capture is not present.
    virtual sequence::SessionTemplates storedTemplates() = 0;

protected:
    ~StationLinks() = default;
};

// Runs a function on the user-interface thread, later (a queued call).
using UiPoster = std::function<void(std::function<void()>)>;

}  // namespace capture
