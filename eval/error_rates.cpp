/*
 * Turns two score lists into error rates at chosen thresholds. The constructor sorts the scores
 * once and lists the thresholds worth testing; at() then counts by binary search, and the free
 * functions walk thresholds() upwards, calling at() for each. Going up, false matches can only
 * fall and false non-matches only rise, and the searches for t1, t2 and the first acceptable FMR
 * depend on that order.
 */
#include "eval/error_rates.h"

#include <algorithm>

namespace eval {

ErrorRates::ErrorRates(ScoreLists lists)
    : genuine_(std::move(lists.genuine)), impostor_(std::move(lists.impostor)) {
    std::sort(genuine_.begin(), genuine_.end());
    std::sort(impostor_.begin(), impostor_.end());
    thresholds_.reserve(genuine_.size() + impostor_.size() + 1);
    thresholds_.push_back(-1);
    thresholds_.insert(thresholds_.end(), genuine_.begin(), genuine_.end());
    thresholds_.insert(thresholds_.end(), impostor_.begin(), impostor_.end());
    std::sort(thresholds_.begin(), thresholds_.end());
    thresholds_.erase(std::unique(thresholds_.begin(), thresholds_.end()), thresholds_.end());
}

// upper_bound finds the first score above the threshold, so ties fall on the rejected side in both
// lists. With genuine 100 200 300 400 and impostor 50 150 250, threshold 200 gives 2 false
// non-matches and 1 false match.
RatePoint ErrorRates::at(std::int32_t threshold) const {
    RatePoint p;
    p.threshold = threshold;
    p.false_non_matches = static_cast<std::size_t>(
        std::upper_bound(genuine_.begin(), genuine_.end(), threshold) - genuine_.begin());
    p.false_matches = static_cast<std::size_t>(
        impostor_.end() - std::upper_bound(impostor_.begin(), impostor_.end(), threshold));
    if (!genuine_.empty())
        p.fnmr = static_cast<double>(p.false_non_matches) / static_cast<double>(genuine_.size());
    if (!impostor_.empty())
        p.fmr = static_cast<double>(p.false_matches) / static_cast<double>(impostor_.size());
    return p;
}

std::optional<EqualErrorRate> equal_error_rate(const ErrorRates& rates) {
    if (rates.genuine_count() == 0 || rates.impostor_count() == 0) return std::nullopt;
    const std::size_t ng = rates.genuine_count();
    const std::size_t ni = rates.impostor_count();
    // FNMR <= FMR compared on counts: fnm / ng <= fm / ni.
    auto fnmr_le_fmr = [&](const RatePoint& p) { return p.false_non_matches * ni <= p.false_matches * ng; };
    auto fnmr_ge_fmr = [&](const RatePoint& p) { return p.false_non_matches * ni >= p.false_matches * ng; };
    // At -1 every score passes (FNMR 0), above the highest score none does (FMR 0): t1 and t2
    // exist.
    std::optional<RatePoint> t1;
    std::optional<RatePoint> t2;
    // t1 is overwritten up to the last threshold that qualifies, while t2 is kept from the first.
    // With genuine 100 200 300 400 and impostor 50 150 250, 150 gives 1 * 3 <= 1 * 4 and is the
    // last t1; 200 gives 2 * 3 >= 1 * 4 and becomes t2.
    for (const std::int32_t t : rates.thresholds()) {
        const RatePoint p = rates.at(t);
        if (fnmr_le_fmr(p)) t1 = p;
        if (!t2 && fnmr_ge_fmr(p)) t2 = p;
    }
    EqualErrorRate e;
    if (t1->fnmr + t1->fmr <= t2->fnmr + t2->fmr) {
        e.low = t1->fnmr;
        e.high = t1->fmr;
        e.threshold = t1->threshold;
    } else {
        e.low = t2->fmr;
        e.high = t2->fnmr;
        e.threshold = t2->threshold;
    }
    e.eer = (e.low + e.high) / 2.0;
    return e;
}

std::optional<RatePoint> fnmr_at_fmr(const ErrorRates& rates, std::int64_t one_in) {
    if (rates.impostor_count() == 0) return std::nullopt;
    const auto ni = static_cast<std::int64_t>(rates.impostor_count());
    for (const std::int32_t t : rates.thresholds()) {
        const RatePoint p = rates.at(t);
        const auto fm = static_cast<std::int64_t>(p.false_matches);
        // one_in 0 needs its own test, because fm * 0 <= ni would hold for any count. With 250
        // impostors and one_in 100, 2 false matches pass (200 <= 250) and 3 do not.
        if (one_in == 0 ? fm == 0 : fm * one_in <= ni) return p;
    }
    return std::nullopt;  // not reached: the highest threshold has no false match
}

std::vector<RatePoint> det_points(const ErrorRates& rates) {
    std::vector<RatePoint> points;
    points.reserve(rates.thresholds().size());
    for (const std::int32_t t : rates.thresholds()) points.push_back(rates.at(t));
    return points;
}

}  // namespace eval
