// The scan page's own texts: log lines, status lines and list entries, exactly as the operator
// reads them.
#pragma once

namespace capture {

// Capture run.
inline constexpr const char* kTextSelectFinger = "Please select your finger...";
inline constexpr const char* kTextDeviceNotInitialized = "Device not initialized.";
inline constexpr const char* kTextGrabNoDevice = "Device is not initialize.";
inline constexpr const char* kTextPreviewCapturing = "Preview capturing...";
// The log line for a rolled capture's first Grab; the status line below differs in capitals and
// spacing, so the two are not interchangeable.
inline constexpr const char* kTextStartRollingLog = "Start Rolling...";
inline constexpr const char* kTextGrabLog = "Grab...";
inline constexpr const char* kTextProcessing = "Processing ...";
inline constexpr const char* kTextStartRollingStatus = "Start rolling ...";
inline constexpr const char* kTextTimeOutLog = "Fail: TIME OUT.";
inline constexpr const char* kTextTimeOutStatus = "TIME OUT - Try again";
inline constexpr const char* kTextFailLog = "Fail to get image.";
inline constexpr const char* kTextFailStatus = "Fail to get image - Try again";
// Used when the library returned an image whose quality is under the threshold, such as 20 against
// 30.
inline constexpr const char* kTextLowQualityLog = "Fail to get image. (LOW QUALITY)";
inline constexpr const char* kTextLowQualityStatus = "LOW QUALITY - Try again";
inline constexpr const char* kTextSuccess = "Success";
inline constexpr const char* kTextOneFingerDetected = "One finger detected. Try again.";

// Device flows.
inline constexpr const char* kTextFailEnumerate = "Fail Enumerate";
// Holds no ID marker, so initialising with this entry selected ends in "Device not found..."
// without a call to the library.
inline constexpr const char* kTextNoDeviceEntry = "NONE";
inline constexpr const char* kTextEnumerateNoDevice = "Success Enumerate... Device not found.";
inline constexpr const char* kTextEnumerateSuccess = "Success Enumerate";
// A printf format: device 3 becomes "OMRA07 (ID:03)". Two digits keep the sorted list in numeric
// order.
inline constexpr const char* kTextDeviceEntryFormat = "OMRA07 (ID:%02d)";
// Must match the text before the number in the entry format, since initialising searches for it to
// read the ID.
inline constexpr const char* kTextDeviceIdMarker = "(ID:";
inline constexpr const char* kTextDeviceNotFound = "Device not found...";
inline constexpr const char* kTextInitFail = "Init Fail...";
inline constexpr const char* kTextInitSuccess = "Init Success...";

}  // namespace capture
