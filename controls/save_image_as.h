// The save flow every page uses: the save dialog, then a BMP, RAW or WSQ (0.75 bits per pixel)
// file chosen by the typed extension alone. Cancelling says "Cancel."; a failed write names the file and the reason.
#pragma once

#include <QString>
#include <cstdint>

class QWidget;

namespace controls {

class StationDialogs;

inline constexpr const char* kTextCancel = "Cancel.";

// Returns the path written, or an empty string when nothing was written.
QString SaveImageAs(QWidget* owner, const std::uint8_t* image, int width, int height,
                    StationDialogs& dialogs);

}  // namespace controls
