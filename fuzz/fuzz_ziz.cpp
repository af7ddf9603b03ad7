// Arbitrary bytes as two template records for the exported matching functions. Each record is
// a heap block of exactly 400 bytes (short inputs padded with zeros), so that any read beyond
// a record is caught. The answers are checked against what the header promises, and the
// verifications against the comparisons they are made of: a matcher whose result depended on
// an earlier call (state left in its working memory, say) would fail that check.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "match/ziz.h"
#include "match/ziz_rules.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool compare_code(std::int32_t rc) {
    return rc == ZIZ_OK || rc == ZIZ_INIT_FAILED || rc == ZIZ_COMPACT_B || rc == ZIZ_BAD_A ||
           rc == ZIZ_FEW_B || rc == ZIZ_NO_MATCH || rc == ZIZ_MANY_B;
}

// The score of one comparison (0 when it failed), after checking its answer's shape.
std::int32_t compare_checked(const unsigned char* a, const unsigned char* b) {
    std::int32_t score = -1;
    std::int32_t paired = -1;
    const std::int32_t rc = ZIZ_CompareTwo(a, b, &score, &paired);
    require(compare_code(rc));
    if (rc == ZIZ_OK)
        require(score >= 0 && score <= 9999 && paired >= 4 && paired <= 92);
    else
        require(score == 0 && paired == 0);
    return score;
}

bool passes(std::int32_t score, std::int32_t level) {
    return score > 0 && score > match::ziz::kSecurityThresholds[level];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<unsigned char[]> a(new unsigned char[ZIZ_TEMPLATE_SIZE]());
    std::unique_ptr<unsigned char[]> b(new unsigned char[ZIZ_TEMPLATE_SIZE]());
    const std::size_t a_bytes = size < ZIZ_TEMPLATE_SIZE ? size : ZIZ_TEMPLATE_SIZE;
    const std::size_t rest = size - a_bytes;
    const std::size_t b_bytes = rest < ZIZ_TEMPLATE_SIZE ? rest : ZIZ_TEMPLATE_SIZE;
    if (a_bytes > 0) std::memcpy(a.get(), data, a_bytes);
    if (b_bytes > 0) std::memcpy(b.get(), data + a_bytes, b_bytes);
    // A byte after the records picks the level, out-of-range levels included.
    const std::int32_t level =
        size > 2 * ZIZ_TEMPLATE_SIZE ? static_cast<std::int8_t>(data[2 * ZIZ_TEMPLATE_SIZE]) : 5;
    const bool level_valid = level >= ZIZ_MIN_LEVEL && level <= ZIZ_MAX_LEVEL;

    const std::int32_t ab = compare_checked(a.get(), b.get());
    const std::int32_t ba = compare_checked(b.get(), a.get());
    const std::int32_t bb = compare_checked(b.get(), b.get());

    const std::int32_t one_to_one = ZIZ_VerifyOne2One(a.get(), b.get(), level);
    if (!level_valid)
        require(one_to_one == ZIZ_BAD_LEVEL);
    else
        require(one_to_one ==
                (passes(ab, level) && passes(ba, level) ? ZIZ_OK : ZIZ_NO_MATCH_AT_LEVEL));
    // Probe b against enrolled a (either direction) and enrolled b (itself).
    const std::int32_t verify = ZIZ_Verify(a.get(), b.get(), b.get(), level);
    if (!level_valid)
        require(verify == ZIZ_BAD_LEVEL);
    else
        require(verify ==
                (passes(ab > ba ? ab : ba, level) || passes(bb, level) ? ZIZ_OK : ZIZ_NO_MATCH));
    const std::int32_t fake = ZIZ_FakeTest(a.get(), b.get());
    require(fake == ZIZ_OK || fake == ZIZ_FAKE_SUSPECTED);
    require(ZIZ_GetMinVersion(a.get()) == a[20] * 256 + a[21]);
    return 0;
}
