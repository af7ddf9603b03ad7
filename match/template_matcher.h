// The minutiae matcher: compares template A with template B (standard 400-byte records) and
// yields a result code, a score 0..9999, the paired count and, on request, the pair list.
// The comparison walks the minutiae of A and searches partners in B, so it is not symmetric.
#pragma once

#include <cstdint>

namespace match {

inline constexpr int kMaxMinutiae = 92;

// Result codes of TemplateMatcher::Compare (and of ZIZ_CompareTwo, which passes them on).
enum MatchResult : std::int32_t {
    kMatchOk = 0,
    kMatchInitFailed = 1,
    kMatchCompactB = 2,
    kMatchBadA = 5,
    kMatchFewB = 6,
    kMatchNoMatch = 104,
    kMatchManyB = 108,
};

// Absolute positions (centre + relative position) of the paired minutiae, row k for the k-th
// paired minutia of A in ascending index order.
struct PairList {
    std::int32_t xa[kMaxMinutiae];
    std::int32_t ya[kMaxMinutiae];
    std::int32_t xb[kMaxMinutiae];
    std::int32_t yb[kMaxMinutiae];
};

// A record's working form, made once and compared as often as needed (prepared_template.h).
struct PreparedTemplate;

class TemplateMatcher {
public:
    // Builds the tables once per process (thread-safe); 0 on success, 1 when the angle table
    // check fails. Compare calls it; callers need not.
    static std::int32_t Init();

    // a and b point to complete standard records (400 bytes); only the first 400 bytes are read.
    // score and paired_count are set to 0 first and receive their values only with result 0;
    // pairs (may be null) is written only with result 0.
    static std::int32_t Compare(const std::uint8_t* a, const std::uint8_t* b, std::int32_t* score,
                                std::int32_t* paired_count, PairList* pairs);

    // Decodes a complete standard record once, for comparisons in either role; 0, or Init's
    // failure code (then every comparison of it answers that code).
    static std::int32_t Prepare(const std::uint8_t* record, PreparedTemplate& out);

    // The same comparison as above on prepared records, with the same results and codes.
    static std::int32_t Compare(const PreparedTemplate& a, const PreparedTemplate& b,
                                std::int32_t* score, std::int32_t* paired_count, PairList* pairs);

    // The instruction set that the vector code chose on this processor, e.g. "AVX2".
    static const char* VectorTarget();
};

}  // namespace match
