// The scan state machine along one line.
#include "nfiq/scan_patterns.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace nfiq {
namespace {

using Match = std::tuple<int, int, int>;  // pattern, t2, t3

// first/second: the two binary lines across the scan, as strings of '0' and '1'.
std::vector<Match> scan(const std::string& first, const std::string& second) {
    std::vector<Match> found;
    scan_line(
        static_cast<int>(first.size()),
        [&](int t) { return pair_code(first[t] - '0', second[t] - '0'); },
        [&](int pattern, int t2, int t3) { found.emplace_back(pattern, t2, t3); });
    return found;
}

TEST(ScanLine, FindsEachPatternWithItsRepeatedMiddle) {
    struct Case {
        const char* what;
        const char* first;
        const char* second;
        std::vector<Match> expected;
    } cases[] = {
        {"appearing ending", "00000", "00100", {{0, 2, 3}}},
        {"disappearing ending, middle repeated", "0011100", "0000000", {{1, 2, 5}}},
        {"disappearing bifurcation", "11011", "11111", {{2, 2, 3}}},
        {"appearing bifurcation", "111", "101", {{3, 1, 2}}},
        {"no pattern in uniform lines", "0000", "1111", {}},
        {"a middle running to the end of the line gives nothing", "00111", "00000", {}},
        {"a line of one position", "1", "0", {}},
        // The 3rd pair of one match, two different values, is read again as a 1st pair.
        {"chained bifurcations share their pairs",
         "01010",
         "10101",
         {{9, 1, 2}, {8, 2, 3}, {9, 3, 4}}},
        // (0,0) then (1,1) fits no 2nd pair: (1,1) is examined again as a 1st pair; the 3rd pair
        // (0,1) of that match then backs the scan up to the (1,0) before it.
        {"a failed 2nd pair is re-read as a 1st pair", "01101", "01011", {{6, 2, 3}, {4, 3, 4}}},
    };
    for (const auto& c : cases) EXPECT_EQ(scan(c.first, c.second), c.expected) << c.what;
}

TEST(ScanLine, ReadsPairsChangedByTheCandidate) {
    // After the first match the callback clears the 3rd pair: it is (0,0) when read again, so the
    // scan does not back up and starts the next pattern there.
    std::string first = "0101100", second = "1010000";
    std::vector<Match> found;
    scan_line(
        static_cast<int>(first.size()),
        [&](int t) { return pair_code(first[t] - '0', second[t] - '0'); },
        [&](int pattern, int t2, int t3) {
            found.emplace_back(pattern, t2, t3);
            if (found.size() == 1) first[t3] = second[t3] = '0';
        });
    EXPECT_EQ(found, (std::vector<Match>{{9, 1, 2}, {1, 3, 5}}));
}

}  // namespace
}  // namespace nfiq
