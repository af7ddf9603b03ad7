// The eleven features and the final minutia order.
#include "nfiq/features.h"

#include <gtest/gtest.h>

#include "nfiq/minutia_order.h"

namespace nfiq {
namespace {

// Only the reliability is set, since the features read nothing else from a minutia beyond the
// list's length.
MinutiaList with_reliabilities(std::initializer_list<double> values) {
    MinutiaList list;
    for (double r : values) {
        Minutia m;
        m.reliability = r;
        list.push_back(m);
    }
    return list;
}

// 0.5, 0.6 and 0.9 lie exactly on a level and must not count for it: five values exceed 0.5, three
// exceed 0.6, 0.7 and 0.8, and only 0.95 exceeds 0.9. The shares can be compared exactly because
// the expected values use the same single-precision division.
TEST(QualityFeatures, StrictLevelsAndSinglePrecisionShares) {
    BlockMap quality(3, 3, 0);
    quality.values = {0, 1, 2, 2, 3, 4, 4, 4, 0};  // 7 foreground blocks
    const MinutiaList minutiae =
        with_reliabilities({0.5, 0.5000001, 0.6, 0.9, 0.95, 0.01, 0.8000000001});
    const FeatureVector f = quality_features(minutiae, quality);
    const FeatureVector expected = {7.0f, 7.0f,        5.0f,        3.0f,        3.0f,       3.0f,
                                    1.0f, 1.0f / 7.0f, 2.0f / 7.0f, 1.0f / 7.0f, 3.0f / 7.0f};
    EXPECT_EQ(f, expected);
    EXPECT_EQ(foreground_blocks(quality), 7);
}

TEST(QualityFeatures, AnEmptyForegroundGivesZeros) {
    const BlockMap quality(4, 4, 0);
    EXPECT_EQ(quality_features(with_reliabilities({0.7, 0.7}), quality), FeatureVector{});
}

// Sorted by x, then y, the positions are (0, 9), (3, 1), (3, 2) and (5, 1). Ids 1, 3 and 5 share
// the last one, and id 5 survives as the latest in the input.
TEST(OrderAndRemoveDuplicates, ByColumnThenRowAndTheLastOfEqualPositionsStays) {
    MinutiaList list;
    const int xy_id[][3] = {{5, 1, 1}, {3, 2, 2}, {5, 1, 3}, {3, 1, 4}, {5, 1, 5}, {0, 9, 6}};
    for (const auto& row : xy_id) {
        Minutia m;
        m.x = row[0];
        m.y = row[1];
        m.feature_id = row[2];
        list.push_back(m);
    }
    order_and_remove_duplicates(list, 10);
    std::vector<int> ids;
    for (const Minutia& m : list) ids.push_back(m.feature_id);
    EXPECT_EQ(ids, (std::vector<int>{6, 4, 2, 5}));
}

}  // namespace
}  // namespace nfiq
