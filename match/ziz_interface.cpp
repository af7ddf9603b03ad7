// The six exported matching functions: the rules of ziz_rules.h bound to the matcher core.
// No exception may leave them (they are called from C); one that escapes the matcher is
// answered with the function's failure verdict.
#include "match/matcher_tables.h"
#include "match/prepared_template.h"
#include "match/template_matcher.h"
#include "match/ziz.h"
#include "match/ziz_rules.h"

namespace {

std::int32_t core_compare(const std::uint8_t* a, const std::uint8_t* b, std::int32_t* score,
                          std::int32_t* paired_count, match::PairList* pairs) {
    return match::TemplateMatcher::Compare(a, b, score, paired_count, pairs);
}

// The records of one verification, each prepared on its first comparison and reused by the
// others: both directions read the same two records, and ZIZ_Verify compares its probe up to
// four times. Kept per thread, so that no call allocates.
class PreparedRecords {
public:
    PreparedRecords() : held_(0) {}

    const match::PreparedTemplate& of(const std::uint8_t* record) {
        for (int k = 0; k < held_; ++k) {
            if (record_[k] == record) return store()[k];
        }
        match::PreparedTemplate& p = store()[held_];
        match::TemplateMatcher::Prepare(record, p);
        record_[held_++] = record;
        return p;
    }

    std::int32_t compare(const std::uint8_t* a, const std::uint8_t* b, std::int32_t* score,
                         std::int32_t* paired_count, match::PairList* pairs) {
        const match::PreparedTemplate& pa = of(a);
        const match::PreparedTemplate& pb = of(b);
        return match::TemplateMatcher::Compare(pa, pb, score, paired_count, pairs);
    }

private:
    static constexpr int kRecords = 3;  // ZIZ_Verify: two enrolled records and the probe
    static match::PreparedTemplate* store() {
        thread_local match::PreparedTemplate prepared[kRecords];
        return prepared;
    }
    const std::uint8_t* record_[kRecords];
    int held_;
};

template <typename Function>
std::int32_t guarded(std::int32_t failure, Function&& function) noexcept {
    try {
        return function();
    } catch (...) {
        return failure;
    }
}

}  // namespace

extern "C" {

ZIZ_API int32_t ZIZ_VerifyOne2One(const unsigned char* template_a, const unsigned char* template_b,
                                  int32_t level) {
    return guarded(ZIZ_NO_MATCH_AT_LEVEL, [&] {
        PreparedRecords records;
        return match::ziz::verify_one_to_one(
            [&](auto... args) { return records.compare(args...); }, template_a, template_b,
            level);
    });
}

ZIZ_API int32_t ZIZ_Verify(const unsigned char* enrolled_1, const unsigned char* enrolled_2,
                           const unsigned char* probe, int32_t level) {
    return guarded(ZIZ_NO_MATCH, [&] {
        PreparedRecords records;
        return match::ziz::verify(
            [&](auto... args) { return records.compare(args...); }, enrolled_1, enrolled_2,
            probe, level);
    });
}

ZIZ_API int32_t ZIZ_CompareTwo(const unsigned char* template_a, const unsigned char* template_b,
                               int32_t* score, int32_t* paired_count) {
    return guarded(ZIZ_INIT_FAILED, [&] {
        return match::ziz::compare_two(core_compare, template_a, template_b, score, paired_count);
    });
}

ZIZ_API int32_t ZIZ_GetMinVersion(const unsigned char* template_record) {
    return match::ziz::min_version(template_record);
}

ZIZ_API int32_t ZIZ_GetMatVersion(void) {
    return ZIZ_MATCHER_VERSION;
}

ZIZ_API int32_t ZIZ_FakeTest(const unsigned char* template_a, const unsigned char* template_b) {
    return guarded(ZIZ_OK, [&] {
        // The tables are filled by the comparison's initialisation; the rules read the
        // distance table only after a comparison has succeeded.
        return match::ziz::fake_test(core_compare, template_a, template_b,
                                     match::matcher_tables().distance);
    });
}

}  // extern "C"
