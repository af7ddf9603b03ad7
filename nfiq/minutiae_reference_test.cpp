// Minutiae, features and grade against the reference tool on the 100 reference images, starting
// from the reference block maps (so that a map difference cannot hide here) and the binarisation
// of the reference direction map. Stages are checked in pipeline order and each names its first
// difference.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nfiq/binarisation.h"
#include "nfiq/image_preparation.h"
#include "nfiq/nfiq_grade.h"
#include "nfiq/testing/reference_files.h"
#include "nfiq/testing/reference_minutiae.h"

namespace nfiq {
namespace {

using testing::ReferenceImage;
constexpr int kSide = testing::kReferenceSide;

// Text for failure messages. Reliability is left out because the caller prints it at full
// precision when it is what differs.
std::string describe(const Minutia& m) {
    std::ostringstream s;
    s << "(" << m.x << ", " << m.y << ") dir " << m.direction
      << (m.type == kRidgeEnding ? " RIG" : " BIF") << (m.appearing ? " APP" : " DIS") << " id "
      << m.feature_id;
    return s.str();
}

// Empty when the lists agree in number, order, position, direction, type, flags and (exactly)
// reliability.
std::string first_minutia_difference(const MinutiaList& ours, const MinutiaList& reference) {
    // Only the common length is compared at first. A minutia missing in the middle therefore shows
    // up as a mismatch at its index, not merely as a different count.
    const std::size_t n = std::min(ours.size(), reference.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Minutia& a = ours[i];
        const Minutia& b = reference[i];
        if (a.x != b.x || a.y != b.y || a.direction != b.direction || a.type != b.type ||
            a.appearing != b.appearing || a.feature_id != b.feature_id) {
            return "minutia " + std::to_string(i) + ": ours " + describe(a) + ", reference " +
                   describe(b);
        }
        // Tested after the other fields, so a reliability message implies that position,
        // direction, type and flags already agree.
        if (a.reliability != b.reliability) {
            std::ostringstream s;
            // 17 significant digits tell any two different doubles apart; the default of 6 could
            // print both values alike.
            s.precision(17);
            s << "minutia " << i << " " << describe(a) << ": reliability " << a.reliability
              << ", reference " << b.reliability;
            return s.str();
        }
    }
    if (ours.size() != reference.size()) {
        std::ostringstream s;
        // n is the shorter length, so the longer list has an element n: the first one without a
        // partner.
        s << ours.size() << " minutiae, reference " << reference.size()
          << "; first extra: " << describe(ours.size() > n ? ours[n] : reference[n])
          << (ours.size() > n ? " (ours)" : " (reference)");
        return s.str();
    }
    return {};
}

// Compares ridge against non-ridge, not raw bytes: a 0 in `brw` means ridge and any other value
// valley. `brw` must hold width x height bytes in row order.
std::string first_pixel_difference(const BinaryImage& ours, const std::vector<std::uint8_t>& brw) {
    int count = 0;
    std::ostringstream s;
    for (int y = 0; y < ours.height; ++y) {
        for (int x = 0; x < ours.width; ++x) {
            const bool ridge = brw[static_cast<std::size_t>(y) * ours.width + x] == 0;
            if ((ours.at(x, y) == kRidge) == ridge) continue;
            // Only the first difference is located, but the count goes on, so the message
            // separates a stray pixel from a wholly different image.
            if (count++ == 0) s << "first at pixel (" << x << ", " << y << ")";
        }
    }
    if (count == 0) return {};
    s << "; " << count << " pixels differ";
    return s.str();
}

template <std::size_t N>
std::string first_float_difference(const std::array<float, N>& ours,
                                   const std::array<float, N>& reference) {
    for (std::size_t i = 0; i < N; ++i) {
        // Values pass if their bits match or if they compare equal. The first test lets identical
        // NaNs agree, the second lets 0.0 equal -0.0; a NaN against a number fails both.
        if (std::memcmp(&ours[i], &reference[i], sizeof(float)) != 0 && ours[i] != reference[i]) {
            std::ostringstream s;
            // 9 significant digits are enough to tell any two different floats apart.
            s.precision(9);
            // The index is printed counting from 1, so array element 0 appears as value 1.
            s << "value " << i + 1 << ": ours " << ours[i] << ", reference " << reference[i];
            return s.str();
        }
    }
    return {};
}

class MinutiaeReference : public ::testing::TestWithParam<ReferenceImage> {};

// Reading uses ASSERT, because nothing can be compared without the files. The comparisons use
// EXPECT, so a difference in the minutiae does not hide what the features, activations and grade
// did.
TEST_P(MinutiaeReference, MinutiaeFeaturesAndGradeEqualTheReference) {
    const ReferenceImage& ref = GetParam();
    // An entry with an empty name stands for an absent corpus; the test is then reported as
    // skipped with a message rather than as failed or passed.
    if (ref.name.empty()) GTEST_SKIP() << testing::missing_reference_message();
    const auto grey = testing::read_raw_file(ref.input, kSide * kSide);
    ASSERT_TRUE(grey) << "cannot read " << ref.input;
    BlockMaps maps;
    // Pairs each file extension with the member of `maps` it fills, so one loop reads and checks
    // all five maps.
    const std::pair<const char*, BlockMap*> files[] = {{".dm", &maps.direction},
                                                       {".lcm", &maps.low_contrast},
                                                       {".lfm", &maps.low_flow},
                                                       {".hcm", &maps.high_curve},
                                                       {".qm", &maps.quality}};
    for (const auto& [extension, map] : files) {
        auto read = testing::read_block_map_file(ref.output(extension));
        // ASSERT leaves the test body on failure, so the optional is not dereferenced below unless
        // it holds a map.
        ASSERT_TRUE(read) << "cannot read " << ref.output(extension);
        *map = std::move(*read);
    }
    const auto brw = testing::read_raw_file(ref.output(".brw"), kSide * kSide);
    ASSERT_TRUE(brw) << "cannot read " << ref.output(".brw");
    const auto minutiae = testing::read_reference_minutiae(ref.outputs / "minutiae_rel.tsv");
    ASSERT_TRUE(minutiae) << "cannot read minutiae_rel.tsv of " << ref.name;
    const auto nfiq = testing::read_reference_nfiq(ref.outputs / "nfiq.txt");
    ASSERT_TRUE(nfiq) << "cannot read nfiq.txt of " << ref.name;
    const auto detail = testing::read_reference_nfiq_detail(ref.outputs / "nfiq_detail.txt");
    ASSERT_TRUE(detail) << "cannot read nfiq_detail.txt of " << ref.name;

    BinaryImage binary = binarise(prepare_image(grey->data(), kSide, kSide, kSide), maps.direction);
    // `binary` is moved in and not used afterwards; the image to compare comes back in
    // result.binary.
    const GradeResult result =
        grade_from_maps(grey->data(), kSide, kSide, 500, maps, std::move(binary));

    // An empty string means agreement, so a failure prints the described difference instead of two
    // whole lists.
    const std::string minutiae_diff = first_minutia_difference(result.minutiae, *minutiae);
    EXPECT_TRUE(minutiae_diff.empty()) << ref.name << " minutiae: " << minutiae_diff;
    const std::string pixel_diff = first_pixel_difference(result.binary, *brw);
    EXPECT_TRUE(pixel_diff.empty()) << ref.name << " binary image after removal: " << pixel_diff;
    const std::string feature_diff = first_float_difference(result.features, nfiq->features);
    EXPECT_TRUE(feature_diff.empty()) << ref.name << " features: " << feature_diff;
    // The normalised features and the activations are optional in the detail file; a comparison
    // whose values are absent is left out.
    if (detail->normalised) {
        EXPECT_EQ(first_float_difference(result.normalised, *detail->normalised), "")
            << ref.name << " znorm";
    }
    if (detail->normalised && detail->activations) {
        // The network alone, on the reference tool's own inputs.
        EXPECT_EQ(
            first_float_difference(network_outputs(*detail->normalised), *detail->activations), "")
            << ref.name << " activations from the reference znorm";
    }
    // This run goes through our own features. If it fails while the check on the reference inputs
    // passes, the difference arose before the network.
    if (detail->activations) {
        EXPECT_EQ(first_float_difference(result.activations, *detail->activations), "")
            << ref.name << " activations";
    }
    EXPECT_EQ(result.grade, nfiq->grade) << ref.name;
    EXPECT_EQ(result.confidence, nfiq->confidence) << ref.name;
    // Compares two truth values, so it fails both when we grade an image the reference marks as
    // special and when we refuse one it graded.
    EXPECT_EQ(result.status == kGradeOk, !nfiq->special) << ref.name << " status " << nfiq->status;
}

// The readers must refuse what they cannot read rather than hand a test an empty or partial list.
TEST(ReferenceReaders, RefuseMalformedFiles) {
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("nfiq_reader_test_" + std::to_string(::getpid()) + ".txt");
    const auto write = [&](const std::string& text) {
        // The temporary stream is destroyed at the end of the statement, so the text is flushed
        // and the file closed before a reader opens it. Opening it truncates what the previous
        // case left.
        std::ofstream(path, std::ios::binary) << text;
    };
    const std::string header = "idx\tx\ty\tdir\ttype\tappearing\tfeature_id\treliability\n";
    // The refused rows are near copies of the good one, each with its own defect. A header without
    // rows must be readable, since an empty list is a valid result and differs from a refusal. The
    // value 0.1x checks that a number followed by other characters is not accepted for its leading
    // part.
    struct Case {
        const char* what;
        std::string text;
        bool readable;
    } minutiae_cases[] = {
        {"header and one row", header + "0\t203\t300\t2\tRIG\t0\t1\t0.12503966777309738\n", true},
        {"header only", header, true},
        {"no header", "0\t203\t300\t2\tRIG\t0\t1\t0.125\n", false},
        {"unknown type", header + "0\t203\t300\t2\tEND\t0\t1\t0.125\n", false},
        {"short row", header + "0\t203\t300\t2\tRIG\n", false},
        {"index out of order", header + "1\t203\t300\t2\tRIG\t0\t1\t0.125\n", false},
        {"reliability not a number", header + "0\t203\t300\t2\tBIF\t0\t1\t0.1x\n", false},
    };
    for (const Case& c : minutiae_cases) {
        write(c.text);
        EXPECT_EQ(testing::read_reference_minutiae(path).has_value(), c.readable) << c.what;
    }
    // Accepting a file does not show that its values arrive intact, so the good row is read again
    // and its contents checked.
    write(header + "0\t203\t300\t2\tRIG\t0\t1\t0.12503966777309738\n");
    const auto one = testing::read_reference_minutiae(path);
    ASSERT_TRUE(one && one->size() == 1u);
    // Exact equality is intended: the text and the literal have the same digits and should convert
    // to the same double.
    EXPECT_EQ((*one)[0].reliability, 0.12503966777309738);
    EXPECT_EQ((*one)[0].type, kRidgeEnding);

    // The accepted text has grade and confidence on the first line, eleven features on the second
    // and a status on the third. The others have ten features, no status line, or a word in place
    // of the confidence.
    const Case nfiq_cases[] = {
        {"graded",
         "2 0.520559907\n1088 36 15 15 14 14 6 0.0275735296 0.253676474 0.079963237 "
         "0.638786793\nstatus OK\n",
         true},
        {"ten features", "2 0.5\n1088 36 15 15 14 14 6 0.02 0.25 0.07\nstatus OK\n", false},
        {"no status", "2 0.5\n1 2 3 4 5 6 7 8 9 10 11\n", false},
        {"confidence not a number", "2 high\n1 2 3 4 5 6 7 8 9 10 11\nstatus OK\n", false},
    };
    for (const Case& c : nfiq_cases) {
        write(c.text);
        EXPECT_EQ(testing::read_reference_nfiq(path).has_value(), c.readable) << c.what;
    }
    // A path this test does not create: a file that cannot be opened must give nothing, as
    // malformed text does.
    EXPECT_FALSE(testing::read_reference_nfiq_detail(path.string() + ".missing"));
    std::filesystem::remove(path);
}

// Makes one test per corpus entry, so a failure or a filter names a single image.
INSTANTIATE_TEST_SUITE_P(Corpus, MinutiaeReference, ::testing::ValuesIn(testing::reference_corpus_or_placeholder()),
                         [](const ::testing::TestParamInfo<ReferenceImage>& info) {
                             // GoogleTest requires these names to be unique and made of letters,
                             // digits and underscores.
                             return testing::reference_test_name(info.param);
                         });

}  // namespace
}  // namespace nfiq
