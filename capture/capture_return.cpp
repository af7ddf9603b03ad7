/*
 * Tracks under a mutex whether a capture is inside the sensor library, lets a closing page wait
 * for it with a limit, and offers a way out of the process when it does not return.
 */
#include "capture/capture_return.h"

#include <cstdio>
#include <cstdlib>

namespace capture {

void CaptureReturn::expect() {
    std::lock_guard lock(mutex_);
    inside_ = true;
}

void CaptureReturn::returned() {
    {
        std::lock_guard lock(mutex_);
        inside_ = false;
    }
    changed_.notify_all();
}

bool CaptureReturn::waitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The flag is tested before sleeping and after each wake-up, so a return that came earlier is
    // not missed.
    return changed_.wait_for(lock, limit, [this] { return !inside_; });
}

void end_process_leaving_library() {
    std::fputs(
        "The sensor library has not returned from Capture after the capture was abandoned; "
        "ending without unloading it.\n",
        stderr);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

}  // namespace capture
