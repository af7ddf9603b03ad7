/*
 * Rates each minutia on a straight line chosen by its block's quality value and evaluated at a
 * grey factor measured in the image. The window radius is derived once per call from the
 * resolution, and the pixels are read just for minutiae whose block is not graded 0.
 */
#include "nfiq/reliability.h"

#include <cmath>

#include "nfiq/minutia_math.h"
#include "nfiq/pixel_blocks.h"

namespace nfiq {
namespace {

constexpr double kWindowRadiusMm = 11.0 / 19.69;
constexpr double kMmPerInch = 25.4;
constexpr double kIdealSpread = 64.0;
constexpr double kIdealMean = 127.0;

struct QualityLine {
    double base, slope;
};
// Reliability = base + slope * grey factor, by quality-map value 0..4.
constexpr QualityLine kByQuality[5] = {
    {0.01, 0.0}, {0.05, 0.04}, {0.10, 0.14}, {0.25, 0.24}, {0.50, 0.49}};

}  // namespace

int reliability_radius(int ppi) {
    const double px_per_mm = (ppi > 0 ? ppi : kDefaultPpi) / kMmPerInch;
    // At 500 ppi: 19.685 pixels per mm times 0.5587 mm is 10.997, which rounds to 11.
    return round_half_away(kWindowRadiusMm * px_per_mm);
}

double grey_reliability(const std::uint8_t* pixels, int width, int height, int x, int y,
                        int radius) {
    double mean = 0.0, spread = 0.0;
    // A window that does not fit leaves mean and spread at 0, so both factors below, and the
    // result, are 0.
    if (!(x < radius || x > width - radius - 1 || y < radius || y > height - radius - 1)) {
        long long n = 0, s1 = 0, s2 = 0;
        for (int yy = y - radius; yy <= y + radius; ++yy) {
            const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(yy) * width;
            for (int xx = x - radius; xx <= x + radius; ++xx) {
                const int v = row[xx];
                ++n;
                s1 += v;
                s2 += v * v;
            }
        }
        mean = static_cast<double>(s1) / static_cast<double>(n);
        spread = std::sqrt(static_cast<double>(s2) / static_cast<double>(n) - mean * mean);
    }
    const double a = spread > kIdealSpread ? 1.0 : spread / kIdealSpread;
    // 1 at a mean of 127, 0 at 0 or 254, and just below 0 at 255.
    const double c = 1.0 - std::fabs(mean - kIdealMean) / kIdealMean;
    return a < c ? a : c;
}

void assign_reliabilities(MinutiaList& list, const std::uint8_t* pixels, int width, int height,
                          int ppi, const BlockMap& quality) {
    const int radius = reliability_radius(ppi);
    for (Minutia& m : list) {
        const int qv = painted_value(quality, m.x, m.y, width, height);
        // A value outside 0..4 uses the entry for 0, whose zero slope gives 0.01 whatever the grey
        // factor.
        const QualityLine line = kByQuality[qv >= 0 && qv <= 4 ? qv : 0];
        if (qv == 0) {
            m.reliability = line.base;
            continue;
        }
        m.reliability =
            line.base + line.slope * grey_reliability(pixels, width, height, m.x, m.y, radius);
    }
}

}  // namespace nfiq
