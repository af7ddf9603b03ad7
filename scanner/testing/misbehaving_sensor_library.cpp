// A sensor library that breaks its contract, standing in for a vendor's in place of the virtual
// scanner. It serves one roll-capable scanner at index 0 and misbehaves in the way its build
// switch names (see CMakeLists.txt):
//   WIDE_QUERY_INFO   QueryInfo writes a 4 KiB record (and notes whether it was handed zeroed)
//   LATE_CALLBACKS    after Capture has returned, a thread of its own goes on calling the last
//                     callback it was given, SetCallback(null) notwithstanding, until Destroy
//   ENDLESS_CAPTURE   Capture ignores every answer and the time-out and never returns
// The test_misbehaving_* exports tell the tests what the station did. (C++ rather than C, so
// that the sanitizers' type check of the station's virtual calls sees a real object.)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "scanner/sensor_library.h"

namespace {

using scanner::CaptureProgress;
using scanner::CaptureProgressCallback;

constexpr std::size_t kWideInfoBytes = 4096;

std::atomic<int> query_info_calls{0}, query_info_zeroed{0};
std::atomic<int> late_calls{0}, late_others{0};  // late calls, and those not answered 101
std::atomic<int> endless_frames{0}, endless_abandons{0};

class MisbehavingSensor final : public scanner::ISensor {
public:
    ~MisbehavingSensor() {
        stop_late_ = true;
        if (late_.joinable()) late_.join();
    }
    int Open(int device_index, int) override { return device_index == 0 ? 0 : 1; }
    int QueryInfo(scanner::SensorInfo* info) override {
        ++query_info_calls;
#ifdef WIDE_QUERY_INFO
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(info);
        bool zeroed = true;
        for (std::size_t i = 0; i < kWideInfoBytes; ++i) zeroed = zeroed && bytes[i] == 0;
        if (zeroed) ++query_info_zeroed;
        std::memset(info, 0xCD, kWideInfoBytes);
#else
        std::memset(info, 0xCD, 256);
#endif
        return 0;
    }
    int Prepare(std::uint8_t) override { return 0; }
    int SetOption(std::uint8_t, std::uint8_t) override { return 0; }
    int Capture(std::uint8_t* image, int, void*, int) override {
        std::memset(image, 128, scanner::kImageBytes);
#ifdef ENDLESS_CAPTURE
        for (;;) {  // the station's answers and the time-out change nothing
            const int answer = frame();
            ++endless_frames;
            if (answer == scanner::kAnswerAbandon && endless_abandons++ == 0)
                std::fputs("misbehaving sensor: abandon answered, capturing on\n", stderr);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
#else
        for (int i = 0; i < 3; ++i)
            if (frame() == scanner::kAnswerStop) break;
#ifdef LATE_CALLBACKS
        if (!late_.joinable()) late_ = std::thread([this] { callLate(); });
#endif
        return scanner::kCaptureStopped;
#endif
    }
    int SetCallback(int, CaptureProgressCallback callback, void* context) override {
#ifdef LATE_CALLBACKS
        if (callback == nullptr) return 0;  // the contract says clear; this library does not
#endif
        context_ = context;
        callback_ = callback;
        return 0;
    }
    int Close() override { return 0; }
    int Control(int, int, int, void*, int, void*) override { return 0; }
    int GetDeviceKind() override { return 7; }

private:
    // Quality 0: never a good frame, so an automatic flat capture does not end by itself.
    int frame() {
        const CaptureProgressCallback callback = callback_.load();
        if (callback == nullptr) return scanner::kAnswerContinue;
        CaptureProgress info{};
        return callback(context_.load(), &info);
    }
    void callLate() {
        while (!stop_late_) {
            if (frame() != scanner::kAnswerAbandon) ++late_others;
            ++late_calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::atomic<CaptureProgressCallback> callback_{nullptr};
    std::atomic<void*> context_{nullptr};
    std::atomic<bool> stop_late_{false};
    std::thread late_;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int CreateISensor(void*, scanner::ISensor** sensor) {
    *sensor = new MisbehavingSensor();
    return 0;
}

__attribute__((visibility("default"))) void DestroyISensor(scanner::ISensor* sensor) {
    delete static_cast<MisbehavingSensor*>(sensor);
}

__attribute__((visibility("default"))) int test_misbehaving_query_info_calls() {
    return query_info_calls;
}
__attribute__((visibility("default"))) int test_misbehaving_query_info_zeroed() {
    return query_info_zeroed;
}
__attribute__((visibility("default"))) int test_misbehaving_late_calls() { return late_calls; }
__attribute__((visibility("default"))) int test_misbehaving_late_others() { return late_others; }
__attribute__((visibility("default"))) void test_misbehaving_reset_late() {
    late_others = 0;
    late_calls = 0;
}
__attribute__((visibility("default"))) int test_misbehaving_endless_frames() {
    return endless_frames;
}

}  // extern "C"
