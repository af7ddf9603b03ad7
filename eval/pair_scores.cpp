/*
 * Reduces compared pairs to single scores, listed separately for genuine and impostor pairs, and
 * to one grade per pair.
 */
#include "eval/pair_scores.h"

#include <algorithm>

namespace eval {

// Scores 40 and 30 give 30 both ways. If the second comparison failed they give 0, while OneWay
// still gives 40.
std::int32_t pair_score(const PairScore& pair, ScoreRule rule) {
    const std::int32_t ab = pair.result_ab == 0 ? pair.score_ab : 0;
    if (rule == ScoreRule::OneWay) return ab;
    const std::int32_t ba = pair.result_ba == 0 ? pair.score_ba : 0;
    return std::min(ab, ba);
}

ScoreLists score_lists(const std::vector<PairScore>& pairs, ScoreRule rule) {
    ScoreLists lists;
    for (const PairScore& p : pairs)
        (p.kind == PairKind::Genuine ? lists.genuine : lists.impostor).push_back(pair_score(p, rule));
    return lists;
}

// Throws std::out_of_range when an index of the pair lies outside images.
int pair_grade(const PairScore& pair, const std::vector<ImageOutcome>& images) {
    const ImageOutcome& a = images.at(pair.a);
    const ImageOutcome& b = images.at(pair.b);
    if (!a.graded() || !b.graded()) return 0;
    return std::max(a.nfiq_grade, b.nfiq_grade);
}

}  // namespace eval
