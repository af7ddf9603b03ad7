/*
 * Turns an image list into the pairs to compare by cutting it into runs of neighbours with the
 * same finger, then pairing inside each run and between runs.
 */
#include "eval/pair_enumeration.h"

namespace eval {

// Images 0 to 2 of one finger and 3 to 4 of another form the runs [0, 3) and [3, 5). They give
// four genuine pairs, then the impostor pair (0, 3), or all six cross pairs with all_impostors.
std::vector<ImagePair> enumerate_pairs(const std::vector<ImageEntry>& images, bool all_impostors) {
    // Runs of one finger: [start, end) in the list.
    std::vector<std::pair<std::size_t, std::size_t>> fingers;
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Only neighbours are compared, so a finger whose images are split up in the list would
        // count as two.
        if (i == 0 || images[i].finger != images[i - 1].finger)
            fingers.push_back({i, i + 1});
        else
            fingers.back().second = i + 1;
    }
    std::vector<ImagePair> pairs;
    for (const auto& [start, end] : fingers)
        for (std::size_t a = start; a < end; ++a)
            for (std::size_t b = a + 1; b < end; ++b) pairs.push_back({a, b, PairKind::Genuine});
    for (std::size_t f = 0; f < fingers.size(); ++f) {
        for (std::size_t g = f + 1; g < fingers.size(); ++g) {
            if (!all_impostors) {
                pairs.push_back({fingers[f].first, fingers[g].first, PairKind::Impostor});
                continue;
            }
            for (std::size_t a = fingers[f].first; a < fingers[f].second; ++a)
                for (std::size_t b = fingers[g].first; b < fingers[g].second; ++b)
                    pairs.push_back({a, b, PairKind::Impostor});
        }
    }
    return pairs;
}

const char* pair_kind_name(PairKind kind) {
    return kind == PairKind::Genuine ? "genuine" : "impostor";
}

}  // namespace eval
