// Error rates of a matcher from its genuine and impostor scores. A comparison is accepted at a
// threshold when its score is strictly greater, as the station's security levels decide; so
// FMR(t) is the share of impostor scores above t and FNMR(t) the share of genuine scores at or
// below it. Both change only at the scores themselves, so every figure here is taken over the
// thresholds "below every score" (-1, scores are never negative) and each distinct score.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace eval {

struct ScoreLists {
    std::vector<std::int32_t> genuine;
    std::vector<std::int32_t> impostor;
};

struct RatePoint {
    std::int32_t threshold = 0;
    std::size_t false_matches = 0;      // impostor scores > threshold
    std::size_t false_non_matches = 0;  // genuine scores <= threshold
    double fmr = 0.0;                   // 0 when there are no impostor scores
    double fnmr = 0.0;                  // 0 when there are no genuine scores
};

// The lists sorted, with the rates at any threshold in logarithmic time.
class ErrorRates {
public:
    explicit ErrorRates(ScoreLists lists);

    RatePoint at(std::int32_t threshold) const;
    // -1, then every distinct score in ascending order.
    const std::vector<std::int32_t>& thresholds() const { return thresholds_; }
    std::size_t genuine_count() const { return genuine_.size(); }
    std::size_t impostor_count() const { return impostor_.size(); }
    const std::vector<std::int32_t>& genuine() const { return genuine_; }
    const std::vector<std::int32_t>& impostor() const { return impostor_; }

private:
    std::vector<std::int32_t> genuine_;
    std::vector<std::int32_t> impostor_;
    std::vector<std::int32_t> thresholds_;
};

// The equal error rate as the verification competitions define it: t1 is the highest threshold
// with FNMR <= FMR, t2 the lowest with FNMR >= FMR; of the two the one with the smaller sum of
// rates gives the interval [low, high] (t1: [FNMR, FMR], t2: [FMR, FNMR]), and the EER is its
// middle. Nothing when either list is empty.
struct EqualErrorRate {
    double eer = 0.0;
    double low = 0.0;
    double high = 0.0;
    std::int32_t threshold = 0;  // t1 or t2, whichever gave the interval
};
std::optional<EqualErrorRate> equal_error_rate(const ErrorRates& rates);

// The lowest FNMR at a threshold where FMR <= 1 / one_in (one_in = 0: where FMR is 0), with
// that threshold (the lowest such). Counts are compared, not rounded shares, so that 1 false
// match in 100 impostors meets "1 in 100" exactly. Nothing when there are no impostor scores.
std::optional<RatePoint> fnmr_at_fmr(const ErrorRates& rates, std::int64_t one_in);

// One point per threshold of thresholds(), for the DET curve.
std::vector<RatePoint> det_points(const ErrorRates& rates);

}  // namespace eval
