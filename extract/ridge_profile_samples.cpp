#include "extract/ridge_profile_samples.h"

#include <cmath>
#include <mutex>

namespace extract {
namespace {

constexpr int kClasses = 8;

// Each class's line of sample centres: where sample 0 lies and the direction (degrees from +x
// towards +y) in which the centre steps one pixel per sample. The direction is the class's
// 22.5 k - 90 degrees; the start points are those for which the rounded pixel sets reproduce
// the fixed rows of the table (all of class 0, samples 0 and 1 of classes 1, 2 and 4) and the
// centres of the first and last samples that each class is known by. Class 4's known samples
// are not quite level (its last centre lies a pixel higher than its first), so its line leans
// by 0.4 degrees; no level line rounds to them.
struct SampleLine {
    double step_deg;
    double x0, y0;
};
constexpr SampleLine kLines[kClasses] = {
    {-90.0, -0.5, 12.0},   {-67.5, -5.55, 10.39}, {-45.0, -9.35, 7.63}, {-22.5, -11.75, 3.61},
    {-0.4, -12.49, -0.91}, {22.5, -11.36, -5.61}, {45.0, -8.63, -9.34}, {67.5, -4.61, -11.75},
};
constexpr double kPi = 3.14159265358979323846;

ProfileSample g_samples[kClasses][kProfileSamples];
std::once_flag g_samples_built;

int round_half_up(double v) {
    return static_cast<int>(std::floor(v + 0.5));
}

// The 8 pixels of a sample sit at -3.5 .. 3.5 pixels from its centre along the ridge direction
// (a quarter turn from the step), each rounded to the nearest pixel; close to a diagonal two of
// them can round to the same pixel, which then counts twice.
void build_samples() {
    for (int k = 0; k < kClasses; ++k) {
        const double a = kLines[k].step_deg * kPi / 180.0;
        const double ux = std::cos(a), uy = std::sin(a);  // step across the ridges
        const double vx = -uy, vy = ux;                   // along the ridge
        for (int s = 0; s < kProfileSamples; ++s) {
            const double cx = kLines[k].x0 + s * ux;
            const double cy = kLines[k].y0 + s * uy;
            for (int j = 0; j < kPixelsPerSample; ++j) {
                const double t = j - 3.5;
                g_samples[k][s][j] = {static_cast<std::int8_t>(round_half_up(cx + t * vx)),
                                      static_cast<std::int8_t>(round_half_up(cy + t * vy))};
            }
        }
    }
}

}  // namespace

const ProfileSample* profile_samples(int direction_class) {
    std::call_once(g_samples_built, build_samples);
    return g_samples[direction_class];
}

}  // namespace extract
