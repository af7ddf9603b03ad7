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

    const double jx = random.uniform(-12, 12);
    const double jy = random.uniform(-15, 15);
    switch (p.pattern) {
        case PatternClass::Arch:
            break;  // no singular points; the field is a hump
        case PatternClass::TentedArch:
            p.cores.push_back({jx, -20 + jy});
            p.deltas.push_back({jx + random.uniform(-4, 4), 40 + jy + random.uniform(0, 20)});
            break;
        case PatternClass::LeftLoop:
        case PatternClass::RightLoop: {
            const double side = p.pattern == PatternClass::LeftLoop ? 1.0 : -1.0;
            p.cores.push_back({jx - side * 10, -30 + jy});
            p.deltas.push_back({jx + side * random.uniform(95, 135), 105 + jy + random.uniform(0, 35)});
            break;
        }
        case PatternClass::Whorl: {
            const double spread = random.uniform(8, 24);
            const double tilt = random.uniform(-12, 12);
            p.cores.push_back({jx - tilt, -20 + jy - spread});
            p.cores.push_back({jx + tilt, -20 + jy + spread});
            p.deltas.push_back({jx - random.uniform(110, 145), 110 + jy + random.uniform(0, 30)});
            p.deltas.push_back({jx + random.uniform(110, 145), 110 + jy + random.uniform(0, 30)});
            break;
        }
    }
    p.mean_period_px = random.uniform(8.4, 9.6);
    return p;
}

}  // namespace synth
