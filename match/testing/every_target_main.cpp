// Runs a test program once for every instruction set that the matcher's vector code was
// compiled for and this processor can run, the portable one (EMU128) included, so that every
// target's code must give the same results.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <hwy/targets.h>

#include "match/decoded_template.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int failed = 0;
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        const char* name = hwy::TargetName(target);
        std::printf("[ vector target %s ]\n", name);
        if (std::strcmp(match::vector_target_name(), name) != 0) {
            std::printf("dispatch chose %s instead\n", match::vector_target_name());
            failed = 1;
        }
        if (RUN_ALL_TESTS() != 0) failed = 1;
    }
    hwy::SetSupportedTargetsForTest(0);
    return failed;
}
