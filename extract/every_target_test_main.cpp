// Runs the tests linked with it once for every instruction set that the vector stages are
// compiled for and this processor has, the portable one included, so that each path the
// run-time dispatch could choose on some machine gives the same results.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    int failed = 0;
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        std::printf("[ instruction set %s ]\n", hwy::TargetName(target));
        failed |= RUN_ALL_TESTS();
    }
    hwy::SetSupportedTargetsForTest(0);
    return failed;
}
