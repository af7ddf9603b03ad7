/*
 * Condenses the minutiae and the quality map into the network's input vector. The foreground count
 * comes first because it is both a feature and the divisor of the shares.
 */
#include "nfiq/features.h"

namespace nfiq {
namespace {
constexpr double kReliabilityLevels[5] = {0.5, 0.6, 0.7, 0.8, 0.9};
}

int foreground_blocks(const BlockMap& quality) {
    int count = 0;
    for (const int v : quality.values) count += v != 0;
    return count;
}

FeatureVector quality_features(const MinutiaList& minutiae, const BlockMap& quality) {
    FeatureVector f{};
    const int foreground = foreground_blocks(quality);
    // Avoids dividing by zero, and leaves the minutia count at zero too, even when the list is not
    // empty.
    if (foreground == 0) return f;
    f[0] = static_cast<float>(foreground);
    f[1] = static_cast<float>(minutiae.size());
    for (int level = 0; level < 5; ++level) {
        int above = 0;
        for (const Minutia& m : minutiae) above += m.reliability > kReliabilityLevels[level];
        f[2 + level] = static_cast<float>(above);
    }
    int by_value[5] = {};
    for (const int v : quality.values) {
        // Other nonzero values still count as foreground, so the four shares may sum to less than
        // 1.
        if (v >= 1 && v <= 4) ++by_value[v];
    }
    for (int v = 1; v <= 4; ++v) {
        f[6 + v] = static_cast<float>(by_value[v]) / static_cast<float>(foreground);
    }
    return f;
}

}  // namespace nfiq
