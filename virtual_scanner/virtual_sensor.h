// The built-in virtual scanner: an ISensor that behaves like a ten-print scanner with a virtual
// person's fingers on its platen (or the images of a folder), so that the station can be used
// and tested without hardware. Built into libtvsens05.so beside the station.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "scanner/sensor_library.h"
#include "virtual_scanner/virtual_config.h"

namespace virtual_scanner {

// Results of our own, outside the station's accepted codes: every one is a failure to it.
inline constexpr int kVirtualFailed = 1;      // not open, bad argument, unreadable image
inline constexpr int kVirtualAbandoned = 101; // the callback abandoned the capture
inline constexpr int kVirtualBusy = 2;        // a capture is already running on this object

// Frames the virtual finger takes to settle on the platen, and the roll's processing frames.
inline constexpr int kSettleFrames = 12;
inline constexpr int kProcessingFrames = 3;

// Which finger lies on the platen: shared by every object of the library (one person, one
// platen panel in the station). Thread-safe.
struct FingerOnPlaten {
    int slot = -1;       // -1: none chosen, serve (capture count modulo ten)
    int condition = 0;   // scanner::FingerCondition
};
int set_finger_on_platen(int slot, int condition);  // 0 accepted, kVirtualFailed if out of range
FingerOnPlaten finger_on_platen();
// Counts captures for the fingers' rotation and the image folder's order; returns the old count.
int next_capture_number();

class VirtualSensor final : public scanner::ISensor {
public:
    VirtualSensor() = default;
    ~VirtualSensor() = default;

    int Open(int device_index, int flags) override;
    int QueryInfo(scanner::SensorInfo* info) override;
    int Prepare(std::uint8_t mode) override;
    int SetOption(std::uint8_t option, std::uint8_t value) override;
    int Capture(std::uint8_t* image, int timeout_ms, void* preview_window, int mode) override;
    int SetCallback(int kind, scanner::CaptureProgressCallback callback, void* context) override;
    int Close() override;
    int Control(int command, int arg1, int arg2, void* input, int arg3, void* output) override;
    int GetDeviceKind() override;

private:
    struct Source;
    int run_capture(std::uint8_t* image, int timeout_ms, Source& source,
                    scanner::CaptureProgressCallback callback, void* context);

    std::mutex mutex_;  // guards the fields below against calls from several threads
    std::optional<VirtualConfig> config_;
    int device_index_ = -1;
    int device_kind_ = 0;
    bool rolled_ = false;
    scanner::CaptureProgressCallback callback_ = nullptr;
    void* callback_context_ = nullptr;
    std::atomic<bool> capturing_{false};
};

}  // namespace virtual_scanner
