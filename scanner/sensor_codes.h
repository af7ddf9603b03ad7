// Every code that crosses the sensor library's boundary, and the few rules the station reads
// from them, in one place. The numbers are the library's; the names are ours.
#pragma once

#include <cstdint>

namespace scanner {

// SensorLibrary::Load.
enum LoadResult : int {
    kLoaded = 0,
    kNoLibrary = 1,
    kNoExport = 2,
    kFactoryFailed = 3,
};

// ISensor::Capture.
enum CaptureResult : int {
    kCaptureCompleted = 0,  // the library finished the image itself (a completed roll)
    kCaptureStopped = 54,   // stopped by the callback or by the time-out; the frame is delivered
    kCaptureOtherStop = 57, // another stop; a delivered frame in manual mode only
};

// What the capture callback answers.
enum CallbackAnswer : int {
    kAnswerContinue = 0,
    kAnswerStop = 54,        // stop and deliver the current frame
    kAnswerStartRoll = 100,  // start the rolled acquisition
    kAnswerAbandon = 101,
};

// CaptureProgress::status.
enum FrameStatus : std::int32_t {
    kFrameLive = 0,
    kFrameProcessingRoll = 62,
};

// Arguments the station passes; their meaning is the library's.
inline constexpr int kOpenFlags = 0;
inline constexpr std::uint8_t kPrepareArgument = 1;
inline constexpr std::uint8_t kOptionRolled = 155;
inline constexpr int kCaptureModeArgument = 100;
inline constexpr int kCallbackKind = 2;
inline constexpr int kControlCommand = 261;
inline constexpr int kFirstDeviceIndex = 0;
inline constexpr int kLastDeviceIndex = 9;
// The time-out of a manual capture and of the verify page's.
inline constexpr int kManualTimeoutMs = 65535;
// What a placeholder position answers if a library's caller ever reaches one.
inline constexpr int kSensorNotSupported = -1;

// Every image the library delivers is kImageSide x kImageSide, 8-bit grey.
inline constexpr int kImageSide = 600;
inline constexpr int kImageBytes = kImageSide * kImageSide;

// ISensor::GetDeviceKind: 3, 5 and 7 can take rolled images.
inline constexpr bool is_roll_capable(int device_kind) {
    return device_kind == 3 || device_kind == 5 || device_kind == 7;
}

// The condition argument of TvsVirtualSetFinger.
enum FingerCondition : int {
    kFingerNormal = 0,
    kFingerDry = 1,
    kFingerWet = 2,
};

}  // namespace scanner
