#include "synth/master_finger.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <map>
#include <mutex>
#include <utility>

#include "synth/orientation_field.h"
#include "synth/random.h"
#include "synth/ridge_growth.h"
#include "synth/ridge_period.h"

namespace synth {

float MasterFinger::sample(float x, float y) const {
    const float fx = x + width / 2.0f, fy = y + height / 2.0f;
    const float x0f = std::floor(fx), y0f = std::floor(fy);
    const int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
    if (x0 < 0 || y0 < 0 || x0 + 1 >= width || y0 + 1 >= height) return 0.0f;
    const float ax = fx - x0f, ay = fy - y0f;
    const float* p = ridges.data() + static_cast<std::size_t>(y0) * width + x0;
    return (1 - ay) * ((1 - ax) * p[0] + ax * p[1]) + ay * ((1 - ax) * p[width] + ax * p[width + 1]);
}

namespace {

// Growth leaves nearly square ridge profiles; skin and optics round them. A separable Gaussian.
void round_ridge_profiles(std::vector<float>& ridges, int width, int height) {
    constexpr int kRadius = 4;
    constexpr double kSigmaPx = 1.6;
    float weight[2 * kRadius + 1];
    double total = 0;
    for (int i = -kRadius; i <= kRadius; ++i) total += std::exp(-0.5 * i * i / (kSigmaPx * kSigmaPx));
    for (int i = -kRadius; i <= kRadius; ++i)
        weight[i + kRadius] = static_cast<float>(std::exp(-0.5 * i * i / (kSigmaPx * kSigmaPx)) / total);
    std::vector<float> pass(ridges.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float sum = 0;
            for (int i = -kRadius; i <= kRadius; ++i)
                sum += weight[i + kRadius] * ridges[static_cast<std::size_t>(y) * width + std::clamp(x + i, 0, width - 1)];
            pass[static_cast<std::size_t>(y) * width + x] = sum;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float sum = 0;
            for (int i = -kRadius; i <= kRadius; ++i)
                sum += weight[i + kRadius] * pass[static_cast<std::size_t>(std::clamp(y + i, 0, height - 1)) * width + x];
            ridges[static_cast<std::size_t>(y) * width + x] = sum;
        }
}

// Skin is not drawn with a ruler. The grown ridges follow a smooth flow, and fingers of one
// class have much alike flows, so their minutiae would lie alike too: the matcher, whose
// neighbourhoods tolerate a good deal, then pairs enough minutiae of two different fingers to
// pass its lower levels. A small-scale warp of the grown ridges bends them a little, here one
// way, there another, without adding or removing a minutia, so that the directions of
// neighbouring minutiae vary as they do in real fingers.
void warp_ridges(std::vector<float>& ridges, int width, int height, std::uint64_t seed) {
    // Bends of up to about 4 px over some 60 px turn the ridges by up to about 15 degrees here
    // and there; much less, and two loops of like shape pass the matcher's lower levels in a
    // few percent of pairs. Longer bends of the same turn keep fingers apart better than
    // shorter ones (they move neighbouring minutiae farther against each other) and look less
    // like ripples; the flow's own bends can then be gentler (see the orientation field).
    constexpr double kBendAmplitudePx = 3.9;
    constexpr double kBendWavelengthPx = 63.0;
    constexpr int kBendWaves = 6;  // three move along x, three along y
    Random random(seed);
    struct Wave {
        double kx, ky, phase, amplitude_px;
        int axis;  // 0 moves along x, 1 along y
    };
    std::vector<Wave> waves;
    for (int i = 0; i < kBendWaves; ++i) {
        const double len = kBendWavelengthPx * random.uniform(0.7, 1.4), angle = random.uniform(0, 2 * Random::kPi);
        waves.push_back({2 * Random::kPi / len * std::cos(angle), 2 * Random::kPi / len * std::sin(angle),
                         random.uniform(0, 2 * Random::kPi), kBendAmplitudePx * random.uniform(0.6, 1.0), i % 2});
    }

    MasterFinger source;
    source.width = width;
    source.height = height;
    source.ridges = ridges;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = x - width / 2.0, v = y - height / 2.0;
            double du = 0, dv = 0;
            for (const Wave& w : waves)
                (w.axis == 0 ? du : dv) += w.amplitude_px * std::sin(w.kx * u + w.ky * v + w.phase);
            ridges[static_cast<std::size_t>(y) * width + x] =
                source.sample(static_cast<float>(u + du), static_cast<float>(v + dv));
        }
}

// Creases and scars: skin that never reaches the glass, so a pale line or band across the
// ridges, the same in every impression of the finger. Creases (thin, mostly across the finger)
// in about one finger in eight, a scar (wider, any way) in about one in forty.
void mark_creases_and_scars(std::vector<float>& ridges, int width, int height, std::uint64_t seed) {
    constexpr double kCreaseChance = 0.125;
    constexpr double kScarChance = 0.025;
    Random random(seed);
    struct Mark {
        double x0, y0, dx, dy, bend, length, half_width;
    };
    std::vector<Mark> marks;
    if (random.uniform() < kCreaseChance) {
        const int creases = 1 + random.below(3);
        for (int i = 0; i < creases; ++i) {
            const double angle = random.uniform(-0.5, 0.5) + (random.uniform() < 0.2 ? Random::kPi / 2 : 0);
            marks.push_back({random.uniform(-120, 120), random.uniform(-120, 200), std::cos(angle),
                             std::sin(angle), random.uniform(-0.002, 0.002), random.uniform(80, 300),
                             random.uniform(1.0, 2.5)});
        }
    }
    if (random.uniform() < kScarChance) {
        const double angle = random.uniform(0, Random::kPi);
        marks.push_back({random.uniform(-100, 100), random.uniform(-100, 150), std::cos(angle),
                         std::sin(angle), random.uniform(-0.006, 0.006), random.uniform(50, 160),
                         random.uniform(3.0, 7.0)});
    }
    for (const Mark& m : marks) {
        // Points along the mark, their distance across it; the mark narrows at its ends.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const double rx = x - width / 2.0 - m.x0, ry = y - height / 2.0 - m.y0;
                const double along = rx * m.dx + ry * m.dy;
                if (std::abs(along) > m.length / 2) continue;
                const double across = -rx * m.dy + ry * m.dx - m.bend * along * along;
                const double end = 1.0 - std::pow(2 * along / m.length, 6);
                const double half = m.half_width * end;
                if (std::abs(across) > half + 1.5) continue;
                const double depth = std::clamp((half + 1.5 - std::abs(across)) / 1.5, 0.0, 1.0);
                float& v = ridges[static_cast<std::size_t>(y) * width + x];
                v = static_cast<float>(v + (-1.0 - v) * depth);
            }
        }
    }
}

}  // namespace

MasterFinger make_master_finger(std::uint64_t person_seed, int finger) {
    MasterFinger master;
    master.pattern = choose_finger_pattern(person_seed, finger);
    std::vector<float> direction, period;
    orientation_field(master.pattern, master.width, master.height, direction);
    ridge_period_map(master.pattern, master.width, master.height, period);
    grow_ridges(direction, period, master.width, master.height, master.pattern.detail_seed,
                RidgeGrowthParams{}, master.ridges);
    round_ridge_profiles(master.ridges, master.width, master.height);
    warp_ridges(master.ridges, master.width, master.height, master.pattern.detail_seed ^ 0x77ull);
    mark_creases_and_scars(master.ridges, master.width, master.height, master.pattern.detail_seed ^ 0xC4EA5Eull);
    return master;
}

std::shared_ptr<const MasterFinger> master_finger(std::uint64_t person_seed, int finger) {
    static std::mutex mutex;
    static std::map<std::pair<std::uint64_t, int>, std::shared_ptr<const MasterFinger>> cache;
    const auto key = std::make_pair(person_seed, finger);
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(key); it != cache.end()) return it->second;
    }
    // Made outside the lock so that two different fingers can be made at once; if two threads
    // make the same finger, the first one stored wins and both get it.
    auto made = std::make_shared<const MasterFinger>(make_master_finger(person_seed, finger));
    std::lock_guard lock(mutex);
    return cache.emplace(key, std::move(made)).first->second;
}

}  // namespace synth
