// A small deterministic random source. The standard distributions may differ between standard
// libraries, and a virtual finger must have the same ridges on every machine, so the generator
// draws from SplitMix64 with conversions of its own.
#pragma once

#include <cmath>
#include <cstdint>

namespace synth {

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Uniform in [0, n).
    int below(int n) { return static_cast<int>(uniform() * n); }
    // Standard normal (Box-Muller; one value per call keeps the sequence simple to reason about).
    double normal() {
        const double u1 = 1.0 - uniform();  // (0, 1]
        const double u2 = uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
    }

    static constexpr double kPi = 3.14159265358979323846;

private:
    std::uint64_t state_;
};

// Mixes several numbers into one seed, so that (person, finger, impression) pick independent
// streams.
inline std::uint64_t mix_seed(std::uint64_t a, std::uint64_t b, std::uint64_t c = 0) {
    Random r(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full ^
             (c + 0x165667B19E3779F9ull) * 0xD6E8FEB86659FD93ull);
    r.next();
    return r.next();
}

}  // namespace synth
