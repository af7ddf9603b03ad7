#include "synth/finger_pattern.h"

#include <algorithm>
#include <cmath>

#include "synth/random.h"

namespace synth {

const char* pattern_class_name(PatternClass pattern) {
    switch (pattern) {
        case PatternClass::Arch: return "arch";
        case PatternClass::TentedArch: return "tented arch";
        case PatternClass::LeftLoop: return "left loop";
        case PatternClass::RightLoop: return "right loop";
        case PatternClass::Whorl: return "whorl";
        case PatternClass::TwinLoop: return "twin loop";
    }
    return "?";
}

namespace {

PatternClass draw_class(Random& random) {
    double u = random.uniform(0, kArchPercent + kTentedArchPercent + kLeftLoopPercent +
                                     kRightLoopPercent + kWhorlPercent);
    if ((u -= kArchPercent) < 0) return PatternClass::Arch;
    if ((u -= kTentedArchPercent) < 0) return PatternClass::TentedArch;
    if ((u -= kLeftLoopPercent) < 0) return PatternClass::LeftLoop;
    if ((u -= kRightLoopPercent) < 0) return PatternClass::RightLoop;
    return u < kTwinLoopShareOfWhorls * kWhorlPercent ? PatternClass::TwinLoop : PatternClass::Whorl;
}

// Fingertip sizes per slot 0..9 (right little .. thumb, left thumb .. little) as a share of
// an index finger's; thumbs are the widest, little fingers the narrowest.
constexpr double kSlotSize[10] = {0.86, 0.93, 0.98, 1.0, 1.12, 1.12, 1.0, 0.98, 0.93, 0.86};

}  // namespace

FingerPattern place_finger_pattern(PatternClass pattern, std::uint64_t seed, int finger) {
    Random random(seed);
    FingerPattern p;
    p.pattern = pattern;
    p.detail_seed = random.next();

    // The singular points of one class sit at different places in different fingers.
    const double jx = random.uniform(-25, 25);
    const double jy = random.uniform(-30, 20);
    switch (pattern) {
        case PatternClass::Arch:
            break;  // no singular points; the field is a hump
        case PatternClass::TentedArch:
            // The core right above the delta, close to it: the ridges rise into a tent.
            p.cores.push_back({jx, -15 + jy});
            p.deltas.push_back({jx + random.uniform(-10, 10), 45 + jy + random.uniform(0, 40)});
            break;
        case PatternClass::LeftLoop:
        case PatternClass::RightLoop: {
            // A left loop's ridges enter and leave on the left; its delta lies down to the right.
            const double side = pattern == PatternClass::LeftLoop ? 1.0 : -1.0;
            p.cores.push_back({jx - side * random.uniform(0, 30), -30 + jy});
            p.deltas.push_back({jx + side * random.uniform(60, 190), 50 + jy + random.uniform(0, 130)});
            break;
        }
        case PatternClass::Whorl: {
            // Two cores close together (a spiral or a ring), a delta on each side below.
            const double spread = random.uniform(4, 22);
            const double tilt = random.uniform(-12, 12);
            p.cores.push_back({jx - tilt, -20 + jy - spread});
            p.cores.push_back({jx + tilt, -20 + jy + spread});
            p.deltas.push_back({jx - random.uniform(100, 150), 80 + jy + random.uniform(0, 60)});
            p.deltas.push_back({jx + random.uniform(100, 150), 80 + jy + random.uniform(0, 60)});
            break;
        }
        case PatternClass::TwinLoop: {
            // Two loops wound into each other: cores farther apart, one up and to one side.
            const double side = random.uniform() < 0.5 ? -1.0 : 1.0;
            const double dx = side * random.uniform(15, 35), dy = random.uniform(20, 40);
            p.cores.push_back({jx - dx, -20 + jy - dy});
            p.cores.push_back({jx + dx, -20 + jy + dy});
            p.deltas.push_back({jx - random.uniform(100, 150), 85 + jy + random.uniform(0, 60)});
            p.deltas.push_back({jx + random.uniform(100, 150), 85 + jy + random.uniform(0, 60)});
            break;
        }
    }
    // Patterns do not sit square on the finger: the whole pattern, singular points and flow,
    // is turned about the middle by a finger's own angle.
    p.axis_rad = std::clamp(random.normal() * 0.12, -0.3, 0.3);
    const double ac = std::cos(p.axis_rad), as = std::sin(p.axis_rad);
    for (std::vector<Point>* points : {&p.cores, &p.deltas})
        for (Point& q : *points) q = Point{ac * q.x - as * q.y, as * q.x + ac * q.y};
    // The map varies about this by up to a pixel and a half (wider towards the base and sides).
    p.mean_period_px = random.uniform(8.6, 10.4);

    const double size = kSlotSize[((finger % 10) + 10) % 10] * random.uniform(0.92, 1.08);
    // Kept inside the master, which also holds the rolled skin out to the nail's edges.
    p.outline.half_width_px = std::min(kMaxFlatHalfWidthPx, 150 * size * random.uniform(0.94, 1.06));
    p.outline.top_half_height_px = std::min(kMaxTopHalfHeightPx, 175 * size * random.uniform(0.94, 1.06));
    p.outline.bottom_half_height_px = std::min(kMaxBottomHalfHeightPx, 210 * size * random.uniform(0.94, 1.06));
    p.outline.centre_y_px = 25 + random.uniform(-10, 10);
    return p;
}

FingerPattern choose_finger_pattern(std::uint64_t person_seed, int finger) {
    Random random(mix_seed(person_seed, static_cast<std::uint64_t>(finger), 1));
    const PatternClass pattern = draw_class(random);
    return place_finger_pattern(pattern, random.next(), finger);
}

}  // namespace synth
