// Closing a page waits for its capture to come back from the sensor library, but not for ever.
// After the abandon answer a library that keeps Capture running (ignoring the answers and the
// time-out) would hold the station open without end; unloading the library under the thread
// still inside it would crash it. So the page waits a few seconds and then ends the process,
// leaving the library loaded: nothing is kept on disk that closing would have written.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace capture {

inline constexpr std::chrono::milliseconds kCaptureReturnGrace{3000};

// Whether a page's capture worker is still inside the library.
class CaptureReturn {
public:
    // Before the worker starts: it is about to call Capture.
    void expect();
    // On the worker, once Capture has returned and the callback has been cleared.
    void returned();
    // True when no capture is inside the library, waiting up to limit for it to come back.
    bool waitFor(std::chrono::milliseconds limit);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool inside_ = false;
};

// Says on standard error that the sensor library has not returned from Capture and ends the
// process at once: no destructors or exit handlers run, so nothing unloads the library.
[[noreturn]] void end_process_leaving_library();

}  // namespace capture
