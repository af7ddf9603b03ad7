// The three kinds of capture the scan page offers.
#pragma once

namespace capture {

enum CaptureMode : int { FlatOne = 0, FlatTwo = 1, Roll = 2 };

}  // namespace capture
