// The one sensor serves two pages that can each start a capture; this guard, owned by the main
// window and shared by both, lets only one capture run through the sensor at a time.
#pragma once

#include <atomic>

namespace capture {

class CaptureGuard {
public:
    bool tryAcquire() {
        bool expected = false;
        return busy_.compare_exchange_strong(expected, true);
    }
    void release() { busy_.store(false); }
    bool busy() const { return busy_.load(); }

private:
    std::atomic<bool> busy_{false};
};

}  // namespace capture
