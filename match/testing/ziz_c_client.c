/* A C program that uses the matcher the way another project would: the public header compiled
 * as C, linked to libziz.so, all six functions called. Exits 0 when every answer is the one the
 * rules give for these records, 1 otherwise. */
#include <stdio.h>
#include <string.h>

#include "ziz.h"

static int failures = 0;

static void check(int ok, const char* what, long value) {
    printf("%-46s %6ld  %s\n", what, value, ok ? "ok" : "UNEXPECTED");
    if (!ok) ++failures;
}

/* A standard record with count minutiae on a spiral, in descending x, centre (300, 300). */
static void make_record(unsigned char* record, int count) {
    int i;
    memset(record, 0, ZIZ_TEMPLATE_SIZE);
    record[13] = (unsigned char)count;
    record[14] = 300 % 256;
    record[15] = 300 / 256;
    record[16] = 300 % 256;
    record[17] = 300 / 256;
    record[19] = 80;
    record[20] = 1;
    for (i = 0; i < count; ++i) {
        int x = 200 - 9 * i;
        int y = (i % 2 ? 1 : -1) * (10 + 7 * i) % 200;
        unsigned char* e = record + 32 + 4 * i;
        e[0] = (unsigned char)(((i * 37) % 128) * 2 + 1);
        e[1] = (unsigned char)(x < 0 ? -x : x);
        e[2] = (unsigned char)(y < 0 ? -y : y);
        e[3] = (unsigned char)((x < 0 ? 0x80 : 0) | (y < 0 ? 0x40 : 0));
    }
}

int main(void) {
    unsigned char a[ZIZ_TEMPLATE_SIZE];
    unsigned char few[ZIZ_TEMPLATE_SIZE];
    int32_t score = -1;
    int32_t paired = -1;
    int32_t rc;

    make_record(a, 40);
    make_record(few, 7);

    check(ZIZ_GetMatVersion() == ZIZ_MATCHER_VERSION, "ZIZ_GetMatVersion()", ZIZ_GetMatVersion());
    check(ZIZ_GetMinVersion(a) == 256, "ZIZ_GetMinVersion(flags 1)", ZIZ_GetMinVersion(a));
    check(ZIZ_GetMinVersion(NULL) == 0, "ZIZ_GetMinVersion(NULL)", ZIZ_GetMinVersion(NULL));

    /* A template against itself: every minutia pairs with itself, and the score passes even
     * the highest level's threshold (3197). */
    rc = ZIZ_CompareTwo(a, a, &score, &paired);
    check(rc == ZIZ_OK, "ZIZ_CompareTwo(a, a)", rc);
    check(score > 3197, "  score", score);
    check(paired == 40, "  paired", paired);
    rc = ZIZ_CompareTwo(few, a, &score, &paired);
    check(rc == ZIZ_BAD_A && score == 0 && paired == 0, "ZIZ_CompareTwo(7 minutiae, a)", rc);
    score = paired = -1;
    rc = ZIZ_CompareTwo(a, few, &score, &paired);
    check(rc == ZIZ_FEW_B && score == 0 && paired == 0, "ZIZ_CompareTwo(a, 7 minutiae)", rc);
    rc = ZIZ_CompareTwo(NULL, a, &score, &paired);
    check(rc == ZIZ_BAD_A, "ZIZ_CompareTwo(NULL, a)", rc);
    rc = ZIZ_CompareTwo(a, NULL, NULL, NULL);
    check(rc == ZIZ_FEW_B, "ZIZ_CompareTwo(a, NULL)", rc);

    rc = ZIZ_VerifyOne2One(a, a, 0);
    check(rc == ZIZ_OK, "ZIZ_VerifyOne2One(a, a, 0)", rc);
    rc = ZIZ_VerifyOne2One(a, a, 9);
    check(rc == ZIZ_OK, "ZIZ_VerifyOne2One(a, a, 9)", rc);
    rc = ZIZ_VerifyOne2One(a, few, 0);
    check(rc == ZIZ_NO_MATCH_AT_LEVEL, "ZIZ_VerifyOne2One(a, 7 minutiae, 0)", rc);
    rc = ZIZ_VerifyOne2One(a, a, 10);
    check(rc == ZIZ_BAD_LEVEL, "ZIZ_VerifyOne2One(a, a, 10)", rc);
    rc = ZIZ_VerifyOne2One(a, a, -1);
    check(rc == ZIZ_BAD_LEVEL, "ZIZ_VerifyOne2One(a, a, -1)", rc);
    rc = ZIZ_VerifyOne2One(a, NULL, 5);
    check(rc == ZIZ_NO_MATCH_AT_LEVEL, "ZIZ_VerifyOne2One(a, NULL, 5)", rc);

    /* The first enrolled template cannot be compared; the second is the probe itself. */
    rc = ZIZ_Verify(few, a, a, 5);
    check(rc == ZIZ_OK, "ZIZ_Verify(7 minutiae, a, a, 5)", rc);
    rc = ZIZ_Verify(few, few, a, 0);
    check(rc == ZIZ_NO_MATCH, "ZIZ_Verify(7 minutiae, 7 minutiae, a, 0)", rc);
    rc = ZIZ_Verify(a, a, a, -1);
    check(rc == ZIZ_BAD_LEVEL, "ZIZ_Verify(a, a, a, -1)", rc);
    rc = ZIZ_Verify(a, a, NULL, 5);
    check(rc == ZIZ_NO_MATCH, "ZIZ_Verify(a, a, NULL, 5)", rc);

    /* Every pair coincides in absolute position: the sum is about 1000, above 650. */
    rc = ZIZ_FakeTest(a, a);
    check(rc == ZIZ_FAKE_SUSPECTED, "ZIZ_FakeTest(a, a)", rc);
    rc = ZIZ_FakeTest(a, few);
    check(rc == ZIZ_OK, "ZIZ_FakeTest(a, 7 minutiae)", rc);
    rc = ZIZ_FakeTest(NULL, a);
    check(rc == ZIZ_OK, "ZIZ_FakeTest(NULL, a)", rc);

    printf("%s\n", failures == 0 ? "all answers as documented" : "some answers unexpected");
    return failures == 0 ? 0 : 1;
}
