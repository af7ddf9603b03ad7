// The two decisions of a scan-page capture, as plain functions: what the per-frame callback
// answers the sensor library, and what the capture's result means once Capture has returned.
#pragma once

#include <cstdint>

#include "capture/capture_mode.h"

namespace capture {

// The grab request shared by the Grab button and the callback.
enum GrabRequest : int { kNoRequest = 0, kGrabRequested = 100, kStopRequested = 101 };

// The counters a capture keeps across frames.
struct FrameCounters {
    int lastQuality = 0;
    int goodFrameCount = 0;
};

enum class StatusChange { None, Processing, StartRolling };

struct FrameAnswer {
    int answer = 0;  // CallbackAnswer for the library
    StatusChange status = StatusChange::None;
};

// Good frames end an automatic flat capture by themselves.
inline constexpr int kGoodFramesToFinish = 4;

// One frame's report: updates the counters and gives the answer. The quality is compared with
// the threshold as unsigned numbers, as the library reports it.
FrameAnswer answer_frame(std::uint32_t quality, std::int32_t status, int grab_request,
                         bool manual_scan, CaptureMode mode, int quality_threshold,
                         FrameCounters& counters);

enum class CaptureOutcome {
    Stored,           // quality check passed; stored (or "one finger detected" in FlatTwo)
    TimeOut,          // "Fail: TIME OUT."
    Failed,           // "Fail to get image."
    LowQuality,       // "Fail to get image. (LOW QUALITY)"
};

// The decision table after Capture has returned, then the quality check.
CaptureOutcome decide_capture(int result, bool manual_scan, CaptureMode mode,
                              int quality_threshold, const FrameCounters& counters);

}  // namespace capture
