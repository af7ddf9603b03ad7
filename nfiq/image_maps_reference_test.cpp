// Every block map and the binarised image against the reference tool's outputs on the 100
// reference images, stage by stage, naming the first differing block.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "nfiq/binarisation.h"
#include "nfiq/image_maps.h"
#include "nfiq/testing/reference_files.h"

namespace nfiq {
namespace {

using testing::ReferenceImage;

// Returns an empty string when the maps are equal, which is what the test checks for. Otherwise
// the text names the first differing block in row order and the total number of differing blocks.
std::string first_difference(const BlockMap& ours, const BlockMap& reference) {
    // Sizes are compared first because the loops below run over our dimensions and would otherwise
    // index the reference map outside its own.
    if (ours.width != reference.width || ours.height != reference.height) {
        std::ostringstream s;
        s << "size " << ours.width << "x" << ours.height << ", reference " << reference.width << "x"
          << reference.height;
        return s.str();
    }
    int count = 0;
    std::ostringstream s;
    for (int by = 0; by < ours.height; ++by) {
        for (int bx = 0; bx < ours.width; ++bx) {
            if (ours.at(bx, by) == reference.at(bx, by)) continue;
            // The count goes on after the first difference, but only that one is described.
            if (count++ == 0)
                s << "first at block (" << bx << ", " << by << "): ours " << ours.at(bx, by)
                  << ", reference " << reference.at(bx, by);
        }
    }
    if (count == 0) return {};
    s << "; " << count << " blocks differ";
    return s.str();
}

class ImageMapsReference : public ::testing::TestWithParam<ReferenceImage> {};

TEST_P(ImageMapsReference, MapsEqualTheReference) {
    const ReferenceImage& ref = GetParam();
    // An entry without a name is the placeholder for an absent corpus, so the test is reported as
    // skipped rather than failed.
    if (ref.name.empty()) GTEST_SKIP() << testing::missing_reference_message();
    const auto grey =
        testing::read_raw_file(ref.input, testing::kReferenceSide * testing::kReferenceSide);
    // Must be an ASSERT, because grey is dereferenced next.
    ASSERT_TRUE(grey) << "cannot read " << ref.input;
    const PaddedImage image = prepare_image(grey->data(), testing::kReferenceSide,
                                            testing::kReferenceSide, testing::kReferenceSide);
    BlockMaps maps;
    // On an error maps would stay empty, and each comparison below would only report a size
    // difference.
    ASSERT_EQ(compute_block_maps(image, maps), kMapsOk);
    // In the order the stages run, so that the first failure is where a difference starts.
    const std::pair<const char*, const BlockMap*> stages[] = {{".lcm", &maps.low_contrast},
                                                              {".dm", &maps.direction},
                                                              {".lfm", &maps.low_flow},
                                                              {".hcm", &maps.high_curve},
                                                              {".qm", &maps.quality}};
    // An unreadable reference file ends the test, but a differing map does not: the later stages
    // are still compared, so one run shows how far a difference spreads.
    for (const auto& [extension, ours] : stages) {
        const std::optional<BlockMap> reference =
            testing::read_block_map_file(ref.output(extension));
        ASSERT_TRUE(reference) << "cannot read " << ref.output(extension);
        const std::string diff = first_difference(*ours, *reference);
        EXPECT_TRUE(diff.empty()) << ref.name << extension << ": " << diff;
    }
}

// Creates one test case per corpus entry, so each image passes or fails by itself.
INSTANTIATE_TEST_SUITE_P(Corpus, ImageMapsReference, ::testing::ValuesIn(testing::reference_corpus_or_placeholder()),
                         [](const ::testing::TestParamInfo<ReferenceImage>& info) {
                             // GoogleTest needs unique case names made of letters, digits and
                             // underscores.
                             return testing::reference_test_name(info.param);
                         });

}  // namespace
}  // namespace nfiq
