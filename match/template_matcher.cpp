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
#include "match/prepared_template.h"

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

// The stages, in their order, on two working forms whose codes are 0.
std::int32_t run_stages(const DecodedTemplate& a, const PreparedTemplate& pb, MatchWork& w,
                        std::int32_t* score, std::int32_t* paired_count, PairList* pairs) {
    const MatcherTables& tables = matcher_tables();
    const DecodedTemplate& b = pb.decoded;
    CandidateList* lists = w.lists;
    std::memset(lists, 0, sizeof(CandidateList) * static_cast<std::size_t>(a.count));
    find_candidate_pairs(tables, a, b, pb.slot_index, lists);

    const Anchor anchor = vote_anchor_support(tables, a, b, lists);
    if (!anchor.found) return kMatchNoMatch;
    exchange_scores(lists, a.count);
    filter_by_anchor(tables, a, b, lists, anchor);
    sort_and_cut(lists, a.count);
    make_partners_exclusive(lists, a.count);

    keep_best(lists, a.count);
    verify_neighbourhoods(tables, a, b, lists, w.received_score, w.received_count);
    exchange_scores(lists, a.count);
    remove_conflicting_pairs(tables, a, b, lists);
    grow_pairs(tables, a, b, lists);
    remove_conflicting_pairs(tables, a, b, lists);

    make_pairing_exclusive(lists, a.count);
    const int paired = keep_graph_supported(a, lists);
    if (paired < kMinFinalPairs) return kMatchNoMatch;

    const std::int32_t final_score =
        score_from_quality(paired, a.count, quality_sum(lists, a.count));
    if (score) *score = final_score;
    if (paired_count) *paired_count = paired;
    if (pairs) write_pair_list(a, b, lists, *pairs);
    return kMatchOk;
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
    // A is looked at before B, and A's slot index is never read.
    prepare_template(tables, a, w.a, PreparedRoles::AOnly);
    if (w.a.code_as_a != kMatchOk) return w.a.code_as_a;
    prepare_template(tables, b, w.b, PreparedRoles::Both);
    if (w.b.code_as_b != kMatchOk) return w.b.code_as_b;
    return run_stages(w.a.decoded, w.b, w, score, paired_count, pairs);
}

const char* TemplateMatcher::VectorTarget() { return vector_target_name(); }

std::int32_t TemplateMatcher::Prepare(const std::uint8_t* record, PreparedTemplate& out) {
    if (const std::int32_t rc = Init(); rc != kMatchOk) {
        out.code_as_a = rc;
        out.code_as_b = rc;
        out.slot_index_built = false;
        return rc;
    }
    prepare_template(matcher_tables(), record, out, PreparedRoles::Both);
    return kMatchOk;
}

std::int32_t TemplateMatcher::Compare(const PreparedTemplate& a, const PreparedTemplate& b,
                                      std::int32_t* score, std::int32_t* paired_count,
                                      PairList* pairs) {
    if (score) *score = 0;
    if (paired_count) *paired_count = 0;
    if (const std::int32_t rc = Init(); rc != kMatchOk) return rc;
    if (a.code_as_a != kMatchOk) return a.code_as_a;
    if (b.code_as_b != kMatchOk) return b.code_as_b;
    return run_stages(a.decoded, b, thread_work(), score, paired_count, pairs);
}

}  // namespace match
