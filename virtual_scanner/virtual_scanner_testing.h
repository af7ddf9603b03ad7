// What the virtual scanner's tests share: the library loaded as the station loads it
// (libtvsens05.so through SensorLibrary), driven through ISensor in the station's order, with
// every frame the callback sees recorded. The tests run with frames every 2 ms
// (TVSENS_VIRTUAL_FRAME_MS), so a capture takes a fraction of a second.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "images/grey_image_io.h"
#include "scanner/sensor_library.h"
#include "synth/impression.h"
#include "virtual_scanner/frame_quality.h"
#include "virtual_scanner/virtual_sensor.h"

namespace virtual_scanner::testing {

namespace fs = std::filesystem;
using scanner::CaptureProgress;

// Records every frame the callback saw and answers from a script.
struct FrameLog {
    std::vector<std::uint32_t> qualities;
    std::vector<std::int32_t> statuses;
    std::vector<std::uint64_t> checksums;  // of the caller's buffer when the callback ran
    std::function<int(int frame, const CaptureProgress&)> answer = [](int, const CaptureProgress&) {
        return scanner::kAnswerContinue;
    };
    const std::uint8_t* image = nullptr;
    std::atomic<bool> capture_returned{false};
    std::atomic<int> late_callbacks{0};

    void reset() {
        qualities.clear();
        statuses.clear();
        checksums.clear();
        answer = [](int, const CaptureProgress&) { return int{scanner::kAnswerContinue}; };
        capture_returned = false;
        late_callbacks = 0;
    }
};

inline std::uint64_t checksum(const std::uint8_t* image) {
    std::uint64_t sum = 1469598103934665603ull;
    for (int i = 0; i < scanner::kImageBytes; ++i) sum = (sum ^ image[i]) * 1099511628211ull;
    return sum;
}

inline int log_frame(void* context, const CaptureProgress* info) {
    auto* log = static_cast<FrameLog*>(context);
    if (log->capture_returned) ++log->late_callbacks;
    log->qualities.push_back(info->quality);
    log->statuses.push_back(info->status);
    log->checksums.push_back(checksum(log->image));
    return log->answer(static_cast<int>(log->qualities.size()) - 1, *info);
}

// Columns of the image that show any ridge: how wide the print is.
inline int print_width(const std::vector<std::uint8_t>& image) {
    int first = -1, last = -1;
    for (int x = 0; x < scanner::kImageSide; ++x) {
        for (int y = 0; y < scanner::kImageSide; ++y) {
            if (image[static_cast<std::size_t>(y) * scanner::kImageSide + x] < 200) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

class VirtualScanner : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"TVSENS_VIRTUAL_DEVICES", "TVSENS_VIRTUAL_SEED", "TVSENS_VIRTUAL_IMAGES"})
            unsetenv(v);
        setenv("TVSENS_VIRTUAL_FINGER", "2", 1);  // one finger: made once for the whole test
        ASSERT_EQ(library_.Load(), scanner::kLoaded);
        sensor_ = library_.sensor();
        set_finger_ = reinterpret_cast<scanner::SetVirtualFingerFunction>(
            library_.FindExport(scanner::kSetVirtualFingerExport));
        ASSERT_NE(set_finger_, nullptr);
        ASSERT_EQ(set_finger_(-1, 0), 0);
        image_.assign(scanner::kImageBytes, 255);
        log_.image = image_.data();
    }
    void TearDown() override {
        unsetenv("TVSENS_VIRTUAL_FINGER");
        unsetenv("TVSENS_VIRTUAL_IMAGES");
        unsetenv("TVSENS_VIRTUAL_DEVICES");
    }

    // The station's capture sequence.
    int capture(bool rolled, int timeout_ms) {
        sensor_->SetOption(scanner::kOptionRolled, rolled ? 1 : 0);
        sensor_->SetCallback(scanner::kCallbackKind, log_frame, &log_);
        const int result = sensor_->Capture(image_.data(), timeout_ms, nullptr, scanner::kCaptureModeArgument);
        log_.capture_returned = true;
        sensor_->SetCallback(scanner::kCallbackKind, nullptr, nullptr);
        return result;
    }

    scanner::SensorLibrary library_;
    scanner::ISensor* sensor_ = nullptr;
    scanner::SetVirtualFingerFunction set_finger_ = nullptr;
    std::vector<std::uint8_t> image_;
    FrameLog log_;
};

}  // namespace virtual_scanner::testing
