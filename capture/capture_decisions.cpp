/*
 * Turns sensor reports into decisions, with no state of its own. During a capture answer_frame
 * updates the caller's counters and returns the answer; afterwards decide_capture reads the same
 * counters together with the library's result. The counters must therefore start fresh for a new
 * capture and last until its result is judged.
 */
#include "capture/capture_decisions.h"

#include "scanner/sensor_codes.h"

namespace capture {

FrameAnswer answer_frame(std::uint32_t quality, std::int32_t status, int grab_request,
                         bool manual_scan, CaptureMode mode, int quality_threshold,
                         FrameCounters& counters) {
    counters.lastQuality = static_cast<int>(quality);
    // Counting comes before the status check, so a frame that is not live still moves the counter.
    // With threshold 30, qualities 31, 30, 31 give 1, 0, 1.
    const bool counts_frames = !manual_scan && mode != Roll;
    if (counts_frames) {
        if (quality > static_cast<std::uint32_t>(quality_threshold))
            ++counters.goodFrameCount;
        else if (counters.goodFrameCount > 0)
            --counters.goodFrameCount;
    }

    if (status != scanner::kFrameLive) {
        if (status == scanner::kFrameProcessingRoll)
            return {scanner::kAnswerContinue, StatusChange::Processing};
        // Other statuses end the capture here, before a grab or stop request is looked at.
        return {scanner::kAnswerStop, StatusChange::None};
    }

    FrameAnswer a;
    if (grab_request == kGrabRequested) {
        if (mode == Roll) {
            a = {scanner::kAnswerStartRoll, StatusChange::StartRolling};
        } else {
            a.answer = scanner::kAnswerStop;
        }
    } else if (grab_request == kStopRequested) {
        a.answer = scanner::kAnswerAbandon;
    }
    if (counts_frames && counters.goodFrameCount >= kGoodFramesToFinish)
        a.answer = scanner::kAnswerStop;  // overrides the request, even an abandon
    return a;
}

CaptureOutcome decide_capture(int result, bool manual_scan, CaptureMode mode,
                              int quality_threshold, const FrameCounters& counters) {
    const bool stopped = result == scanner::kCaptureStopped;
    // Completion is accepted in every mode. A stop is accepted for a manual scan, but for an
    // automatic flat one only with enough net good frames.
    const bool accepted =
        result == scanner::kCaptureCompleted ||
        (manual_scan && (stopped || result == scanner::kCaptureOtherStop)) ||
        (stopped && mode != Roll && counters.goodFrameCount >= kGoodFramesToFinish);
    if (!accepted) return stopped ? CaptureOutcome::TimeOut : CaptureOutcome::Failed;

    const int required = manual_scan ? 0 : quality_threshold;
    // Equal passes: a last quality of 30 meets a threshold of 30.
    if (required > counters.lastQuality) return CaptureOutcome::LowQuality;
    return CaptureOutcome::Stored;
}

}  // namespace capture
