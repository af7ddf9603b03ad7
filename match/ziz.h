/*
 * The station's matcher for other programs: six functions under plain C names, exported from
 * libziz.so (pkg-config name "ziz"). They compare fingerprint templates, the fixed-size
 * 400-byte records the station's extractor writes, and reduce the result to a decision at a
 * security level, a raw score, a fake-finger verdict or a version number. They keep no state;
 * several threads may call them at once. This header compiles as C and as C++.
 */
#ifndef ZIZ_H
#define ZIZ_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define ZIZ_API __attribute__((visibility("default")))
#else
#define ZIZ_API
#endif

/* Every template argument points to a complete 400-byte record; only those bytes are read. */
#define ZIZ_TEMPLATE_SIZE 400
#define ZIZ_MATCHER_VERSION 3253
/* Security levels 0 (most lenient) to 9 (strictest). */
#define ZIZ_MIN_LEVEL 0
#define ZIZ_MAX_LEVEL 9

/* Result codes. */
#define ZIZ_OK 0                  /* match, comparison ran, or no fake found */
#define ZIZ_INIT_FAILED 1         /* the matcher's one-time initialisation failed */
#define ZIZ_COMPACT_B 2           /* template B uses the compact 256-byte layout */
#define ZIZ_BAD_A 5               /* template A unusable: < 8 or > 92 minutiae, compact, or null */
#define ZIZ_FEW_B 6               /* template B has fewer than 8 minutiae, or is null */
#define ZIZ_NO_MATCH_AT_LEVEL 103 /* no match at the level (or either comparison failed) */
#define ZIZ_NO_MATCH 104          /* too few consistent pairs; neither enrolled template matches */
#define ZIZ_FAKE_SUSPECTED 107    /* paired minutiae coincide in absolute image position */
#define ZIZ_MANY_B 108            /* template B has more than 92 minutiae */
#define ZIZ_BAD_LEVEL 109         /* security level outside 0..9 */

/* A with B and B with A must both score above the level's threshold: 0, else 103 (also when
 * either comparison fails or a template is null); 109 for a level outside 0..9. */
ZIZ_API int32_t ZIZ_VerifyOne2One(const unsigned char* template_a, const unsigned char* template_b,
                                  int32_t level);

/* The probe matches when, for enrolled 1 and then for enrolled 2, the better of the two
 * directions scores above the level's threshold: 0, else 104. Enrolled 2 is compared only when
 * enrolled 1 does not match. A null enrolled template counts as a failed comparison; a null
 * probe gives 104; a level outside 0..9 gives 109. */
ZIZ_API int32_t ZIZ_Verify(const unsigned char* enrolled_1, const unsigned char* enrolled_2,
                           const unsigned char* probe, int32_t level);

/* One comparison of A with B. Returns the matcher's code (0, 1, 2, 5, 6, 104, 108); *score
 * (0..9999) and *paired_count are set to 0 first and receive their values only with 0. Either
 * out pointer may be null when its value is not wanted. A null A gives 5, a null B 6. */
ZIZ_API int32_t ZIZ_CompareTwo(const unsigned char* template_a, const unsigned char* template_b,
                               int32_t* score, int32_t* paired_count);

/* The template's version value: byte 20 * 256 + byte 21, unchecked; 0 for a null template. */
ZIZ_API int32_t ZIZ_GetMinVersion(const unsigned char* template_record);

/* The matcher's version, ZIZ_MATCHER_VERSION. */
ZIZ_API int32_t ZIZ_GetMatVersion(void);

/* Fake-finger test of B against A: 107 when the paired minutiae mostly lie at the same absolute
 * image positions (a replayed template rather than a new capture), else 0 (also when the
 * comparison fails or a template is null). */
ZIZ_API int32_t ZIZ_FakeTest(const unsigned char* template_a, const unsigned char* template_b);

#ifdef __cplusplus
}
#endif

#endif /* ZIZ_H */
