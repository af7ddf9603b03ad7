#include "synth/finger_pattern.h"

#include "synth/random.h"

namespace synth {

const char* pattern_class_name(PatternClass pattern) {
    switch (pattern) {
        case PatternClass::Arch: return "arch";
        case PatternClass::TentedArch: return "tented arch";
        case PatternClass::LeftLoop: return "left loop";
        case PatternClass::RightLoop: return "right loop";
        case PatternClass::Whorl: return "whorl";
    }
    return "?";
}

FingerPattern choose_finger_pattern(std::uint64_t person_seed, int finger) {
    Random random(mix_seed(person_seed, static_cast<std::uint64_t>(finger), 1));
    FingerPattern p;
    p.detail_seed = random.next();

    // Slots 0..4 are the right hand, 5..9 the left: loops mostly open towards the little finger
    // (ulnar loops), so a right hand has more right loops and a left hand more left loops.
    const bool right_hand = (finger % 10) < 5;
    const double u = random.uniform();
    if (u < 0.04) {
        p.pattern = PatternClass::Arch;
    } else if (u < 0.08) {
        p.pattern = PatternClass::TentedArch;
    } else if (u < 0.36) {
        p.pattern = PatternClass::Whorl;
    } else if (u < 0.88) {
        p.pattern = right_hand ? PatternClass::RightLoop : PatternClass::LeftLoop;
    } else {
        p.pattern = right_hand ? PatternClass::LeftLoop : PatternClass::RightLoop;
    }

    // Fingers of one class differ in where their singular points sit: a matcher must not find
    // the minutiae that one class's ridge flow forces (where ridges part or close up) in
    // every finger of that class at the same places.
    const double jx = random.uniform(-30, 30);
    const double jy = random.uniform(-35, 25);
    switch (p.pattern) {
        case PatternClass::Arch:
            break;  // no singular points; the field is a hump
        case PatternClass::TentedArch:
            p.cores.push_back({jx, -20 + jy});
            p.deltas.push_back({jx + random.uniform(-15, 15), 30 + jy + random.uniform(0, 50)});
            break;
        case PatternClass::LeftLoop:
        case PatternClass::RightLoop: {
            const double side = p.pattern == PatternClass::LeftLoop ? 1.0 : -1.0;
            p.cores.push_back({jx - side * random.uniform(0, 25), -30 + jy});
            p.deltas.push_back({jx + side * random.uniform(70, 170), 60 + jy + random.uniform(0, 120)});
            break;
        }
        case PatternClass::Whorl: {
            const double spread = random.uniform(4, 35);
            const double tilt = random.uniform(-25, 25);
            p.cores.push_back({jx - tilt, -20 + jy - spread});
            p.cores.push_back({jx + tilt, -20 + jy + spread});
            p.deltas.push_back({jx - random.uniform(90, 170), 80 + jy + random.uniform(0, 90)});
            p.deltas.push_back({jx + random.uniform(90, 170), 80 + jy + random.uniform(0, 90)});
            break;
        }
    }
    // The map adds about half a pixel on average (wider towards the base and the sides).
    p.mean_period_px = random.uniform(8.1, 9.1);
    return p;
}

}  // namespace synth
