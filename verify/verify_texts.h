// The verify page's own texts and its security levels.
#pragma once

#include <array>

namespace verify {

inline constexpr const char* kTextDeviceNotInitialized = "Device not initialized.";
inline constexpr const char* kTextPreviewCapturing = "Preview capturing...";
inline constexpr const char* kTextCaptured = "Successful to get image.";
inline constexpr const char* kTextCaptureFailed = "Fail to get image.";
inline constexpr const char* kTextProcessing = "Processing ...";
inline constexpr const char* kTextStartRollingStatus = "Start rolling ...";
inline constexpr const char* kTextStartRollingGrab = "Start Rolling...";
inline constexpr const char* kTextGrab = "Grab...";
inline constexpr const char* kTextStop = "Stop";
inline constexpr const char* kTextVerifySuccessFormat = "Verify Success --- %s";
inline constexpr const char* kTextVerifyFail = "Verify Fail";

// Slider positions 0..8; the matcher's level is the position + 1, so level 0 is never used.
inline constexpr int kSliderPositions = 9;
inline constexpr int kDefaultSliderPosition = 4;
inline constexpr std::array<const char*, kSliderPositions> kLevelNames = {
    "Lowest", "Lower", "Low", "Below normal", "Normal", "Above normal", "High", "Higher", "Highest"};

constexpr int matcher_level(int slider_position) { return slider_position + 1; }

}  // namespace verify
