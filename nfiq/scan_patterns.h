// The ten minutia patterns of the detection scan and the state machine that finds them along one
// scan line. A pair is the two binary values across the line at one position (row y and y + 1 in
// the horizontal pass, column x and x + 1 in the vertical pass), coded 2 * first + second.
// A pattern matches its 1st pair, then its 2nd pair repeated one or more times, then its 3rd.
#pragma once

#include <array>
#include <cstdint>

namespace nfiq {

struct ScanPattern {
    int type;  // kRidgeEnding or kBifurcation
    bool appearing;
    int first, second, third;  // pair codes
};

inline constexpr int pair_code(int u, int v) {
    return 2 * u + v;
}

inline constexpr std::array<ScanPattern, 10> kScanPatterns = {{
    {1, true, pair_code(0, 0), pair_code(0, 1), pair_code(0, 0)},
    {1, false, pair_code(0, 0), pair_code(1, 0), pair_code(0, 0)},
    {0, false, pair_code(1, 1), pair_code(0, 1), pair_code(1, 1)},
    {0, true, pair_code(1, 1), pair_code(1, 0), pair_code(1, 1)},
    {0, false, pair_code(1, 0), pair_code(0, 1), pair_code(1, 1)},
    {0, false, pair_code(1, 1), pair_code(0, 1), pair_code(1, 0)},
    {0, true, pair_code(1, 1), pair_code(1, 0), pair_code(0, 1)},
    {0, true, pair_code(0, 1), pair_code(1, 0), pair_code(1, 1)},
    {0, false, pair_code(1, 0), pair_code(0, 1), pair_code(1, 0)},
    {0, true, pair_code(0, 1), pair_code(1, 0), pair_code(0, 1)},
}};

namespace scan_detail {
struct PatternMasks {
    std::array<std::uint16_t, 4> first{}, second{}, third{};
};
constexpr PatternMasks make_masks() {
    PatternMasks m;
    for (std::size_t i = 0; i < kScanPatterns.size(); ++i) {
        const auto bit = static_cast<std::uint16_t>(1u << i);
        m.first[kScanPatterns[i].first] |= bit;
        m.second[kScanPatterns[i].second] |= bit;
        m.third[kScanPatterns[i].third] |= bit;
    }
    return m;
}
inline constexpr PatternMasks kMasks = make_masks();
}  // namespace scan_detail

// Scans positions 0 .. length-1. pair_at(t) gives the pair code at t and is read whenever a
// position is examined, so changes made by on_match (loop fills) are seen. on_match(pattern,
// t2, t3) gets the first position of the repeated 2nd pair and the position of the 3rd.
template <class PairAt, class OnMatch>
void scan_line(int length, PairAt&& pair_at, OnMatch&& on_match) {
    const auto& masks = scan_detail::kMasks;
    int t = 0;
    while (t < length) {
        const int first_pair = pair_at(t);
        if (first_pair == pair_code(0, 0) || first_pair == pair_code(1, 1)) {
            // No pattern has a uniform 2nd pair, so a run of one uniform pair is examined as 1st
            // pairs one after the other: only its last position matters.
            while (t + 1 < length && pair_at(t + 1) == first_pair) ++t;
        }
        const std::uint16_t first = masks.first[first_pair];
        if (first == 0) {
            ++t;
            continue;
        }
        if (++t == length) return;
        const int second_pair = pair_at(t);
        const std::uint16_t second = first & masks.second[second_pair];
        if (second == 0) continue;  // examine this position as a first pair
        const int t2 = t;
        while (t < length && pair_at(t) == second_pair) ++t;
        if (t == length) return;
        const std::uint16_t third = second & masks.third[pair_at(t)];
        if (third != 0) {
            int pattern = 0;
            while (!(third & (1u << pattern))) ++pattern;
            on_match(pattern, t2, t);
        }
        // A pair of two different values is the last repetition of a possible 2nd pair: look at
        // it again as a first pair.
        const int now = pair_at(t);
        if (now == pair_code(0, 1) || now == pair_code(1, 0)) --t;
    }
}

}  // namespace nfiq
