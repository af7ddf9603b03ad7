#include "match/template_matcher.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "match/anchor_consolidation.h"
#include "match/candidate_list.h"
#include "match/candidate_pairs.h"
#include "match/decoded_template.h"
#include "match/final_score.h"
#include "match/match_work.h"
#include "match/matcher_tables.h"
#include "match/neighbourhood_growth.h"
#include "template/finger_template.h"

namespace match {

namespace {

// The tables are written once under the lock and only read after the flag is seen set, so the
// first comparisons may come from several threads at once. A failed check leaves the flag
// clear and the next call tries again.
std::atomic<bool> g_initialised{false};
std::mutex g_init_mutex;

// The working memory of the comparisons of one thread: fixed size, reused, never allocated per
// comparison.
MatchWork& thread_work() {
    thread_local MatchWork work;
    return work;
}

// The x-index (4 KB) and the fields after it are written in full by build_x_index before they
// are read, so only the part before it is cleared.
void clear_for_decoding(DecodedTemplate& t) {
    std::memset(&t, 0xFF, offsetof(DecodedTemplate, x_index));
}

}  // namespace

std::int32_t TemplateMatcher::Init() {
    if (g_initialised.load(std::memory_order_acquire)) return kMatchOk;
    std::lock_guard<std::mutex> lock(g_init_mutex);
    if (g_initialised.load(std::memory_order_relaxed)) return kMatchOk;
    MatcherTables& tables = detail::mutable_matcher_tables();
    build_matcher_tables(tables);
    if (!angle_diagonal_ok(tables)) return kMatchInitFailed;
    g_initialised.store(true, std::memory_order_release);
    return kMatchOk;
}

std::int32_t TemplateMatcher::Compare(const std::uint8_t* a, const std::uint8_t* b,
                                      std::int32_t* score, std::int32_t* paired_count,
                                      PairList* pairs) {
    if (score) *score = 0;
    if (paired_count) *paired_count = 0;
    if (const std::int32_t rc = Init(); rc != kMatchOk) return rc;
    const MatcherTables& tables = matcher_tables();
    MatchWork& w = thread_work();

    if (tmpl::minutiae_count(a) < kMinMinutiae) return kMatchBadA;
    clear_for_decoding(w.a);
    if (decode_template(a, w.a) != kMatchOk || w.a.count < kMinDecodedMinutiae) return kMatchBadA;
    build_x_index(w.a);
    build_neighbour_slots(tables, w.a);

    if (tmpl::minutiae_count(b) < kMinMinutiae) return kMatchFewB;
    clear_for_decoding(w.b);
    if (const std::int32_t rc = decode_template(b, w.b); rc != kMatchOk) return rc;
    build_x_index(w.b);
    build_neighbour_slots(tables, w.b);

    CandidateList* lists = w.lists;
    std::memset(lists, 0, sizeof(CandidateList) * static_cast<std::size_t>(w.a.count));
    build_slot_index(w.b, w.b_slots);
    find_candidate_pairs(tables, w.a, w.b, w.b_slots, lists);

    const Anchor anchor = vote_anchor_support(tables, w.a, w.b, lists);
    if (!anchor.found) return kMatchNoMatch;
    exchange_scores(lists, w.a.count);
    filter_by_anchor(tables, w.a, w.b, lists, anchor);
    sort_and_cut(lists, w.a.count);
    make_partners_exclusive(lists, w.a.count);

    keep_best(lists, w.a.count);
    verify_neighbourhoods(tables, w.a, w.b, lists, w.received_score, w.received_count);
    exchange_scores(lists, w.a.count);
    remove_conflicting_pairs(tables, w.a, w.b, lists);
    grow_pairs(tables, w.a, w.b, lists);
    remove_conflicting_pairs(tables, w.a, w.b, lists);

    make_pairing_exclusive(lists, w.a.count);
    const int paired = keep_graph_supported(w.a, lists);
    if (paired < kMinFinalPairs) return kMatchNoMatch;

    const std::int32_t final_score =
        score_from_quality(paired, w.a.count, quality_sum(lists, w.a.count));
    if (score) *score = final_score;
    if (paired_count) *paired_count = paired;
    if (pairs) write_pair_list(w.a, w.b, lists, *pairs);
    return kMatchOk;
}

}  // namespace match
