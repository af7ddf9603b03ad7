/*
 * Turns a minutia list into two text layouts, with one line per minutia in list order. Both
 * functions build their string piece by piece through a shared printf-style helper. An empty list
 * gives just the header in the detailed layout and an empty string in the other.
 */
#include "nfiq/minutiae_text.h"

#include <cstdio>

#include "nfiq/numeric.h"

namespace nfiq {
namespace {

void append(std::string& out, const char* format, auto... args) {
    char line[128];
    const int n = std::snprintf(line, sizeof line, format, args...);
    if (n > 0) out.append(line, static_cast<std::size_t>(n));
}

}  // namespace

std::string format_minutiae_list(const MinutiaList& minutiae, int width, int height) {
    std::string out;
    append(out, "Image (w,h) %d %d\n\n%d Minutiae Detected\n\n", width, height,
           static_cast<int>(minutiae.size()));
    int index = 0;
    for (const Minutia& m : minutiae) {
        append(out, "%4d : %4d, %4d : %2d : %6.3f :", index++, m.x, m.y, m.direction,
               m.reliability);
        out += m.type == kRidgeEnding ? "RIG : " : "BIF : ";
        out += m.appearing ? "APP : " : "DIS : ";
        append(out, "%2d \n", m.feature_id);
    }
    return out;
}

std::string format_xyt_list(const MinutiaList& minutiae, int height) {
    constexpr double kDegreesPerStep = 11.25;
    std::string out;
    for (const Minutia& m : minutiae) {
        // Direction 28 is 315 degrees, so 270 - 315 = -45. % keeps the sign of the dividend, which
        // is why 360 is added below.
        int theta = (270 - round_half_away(m.direction * kDegreesPerStep)) % 360;
        if (theta < 0) theta += 360;
        append(out, "%d %d %d %d\n", m.x, height - m.y, theta,
               round_half_away(m.reliability * 100.0));
    }
    return out;
}

}  // namespace nfiq
