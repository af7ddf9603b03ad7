// Every reference file: the decoder must give the reference decoder's pixels exactly, and the
// encoder the reference encoder's bytes from the same input, rate and PPI. Where the bytes
// differ by design (see kSaneDeviations) the file must still decode, and be closer to the input
// than the reference file is. A summary line per file shows how close the encoder comes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "wsq/encoder.h"
#include "wsq/wsq.h"

namespace {

const std::filesystem::path kReferenceDir =
    std::filesystem::path(TVF_SHARED_DATA_DIR) / "wsq" / "reference";

// Files on which our encoder departs from the reference one on purpose: the reference encoder's
// bin widths overflow the quantiser and code the gradient as a flat grey.
const std::set<std::string> kSaneDeviations = {"synthetic/gradient_257x321.r075.wsq"};

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Case {
    std::string wsq;
    std::string decoded;
    std::string input;
    int width = 0;
    int height = 0;
    double rate = 0.0;
    double psnr_db = 0.0;
};

std::vector<Case> reference_cases() {
    std::vector<Case> cases;
    std::ifstream in(kReferenceDir / "index.tsv");
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Case c;
        std::string width, height, rate, bytes, ratio, psnr;
        std::getline(fields, c.wsq, '\t');
        std::getline(fields, c.decoded, '\t');
        std::getline(fields, c.input, '\t');
        std::getline(fields, width, '\t');
        std::getline(fields, height, '\t');
        std::getline(fields, rate, '\t');
        std::getline(fields, bytes, '\t');
        std::getline(fields, ratio, '\t');
        std::getline(fields, psnr, '\t');
        c.width = std::stoi(width);
        c.height = std::stoi(height);
        c.rate = std::stod(rate);
        c.psnr_db = psnr == "inf" ? INFINITY : std::stod(psnr);
        cases.push_back(c);
    }
    return cases;
}

double psnr_db(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    if (sum == 0.0) return INFINITY;
    return 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(a.size())));
}

class WsqReference : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kReferenceDir / "index.tsv"))
            GTEST_SKIP() << "no WSQ reference files in " << kReferenceDir;
        cases_ = reference_cases();
        ASSERT_EQ(cases_.size(), 34u);
    }
    std::vector<Case> cases_;
};

TEST_F(WsqReference, DecodesEveryFileToTheReferencePixels) {
    for (const Case& c : cases_) {
        SCOPED_TRACE(c.wsq);
        const auto file = read_bytes(kReferenceDir / c.wsq);
        const auto expected = read_bytes(kReferenceDir / c.decoded);
        wsq::DecodedImage image;
        std::string error;
        ASSERT_EQ(wsq::decode(file.data(), file.size(), image, &error), wsq::kOk) << error;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.ppi, 500);
        ASSERT_EQ(image.comments.size(), 1u);
        EXPECT_EQ(image.comments[0].substr(0, 9), "NIST_COM ");
        EXPECT_TRUE(image.pixels == expected) << "decoded pixels differ from the reference decoder's";
    }
}

TEST_F(WsqReference, EncodesEveryInputAsTheReferenceEncoder) {
    int identical = 0;
    int compared = 0;
    for (const Case& c : cases_) {
        SCOPED_TRACE(c.wsq);
        const auto input_path = kReferenceDir / c.input;
        if (!std::filesystem::exists(input_path)) {
            std::printf("skip %s: no input %s\n", c.wsq.c_str(), input_path.c_str());
            continue;
        }
        const auto input = read_bytes(input_path);
        ASSERT_EQ(input.size(), static_cast<std::size_t>(c.width) * c.height);
        const auto reference = read_bytes(kReferenceDir / c.wsq);
        std::vector<std::uint8_t> ours;
        std::string error;
        ASSERT_EQ(wsq::encode(input.data(), c.width, c.height, 500, c.rate, ours, &error), wsq::kOk)
            << error;
        ++compared;
        wsq::DecodedImage decoded;
        ASSERT_EQ(wsq::decode(ours.data(), ours.size(), decoded, &error), wsq::kOk) << error;
        const double ours_db = psnr_db(input, decoded.pixels);
        const bool same = ours == reference;
        identical += same ? 1 : 0;
        std::printf("%-40s %s  bytes %6zu vs %6zu (%+6.2f%%)  PSNR %7.3f vs %7.3f dB (%+.3f)\n",
                    c.wsq.c_str(), same ? "identical" : "differs  ", ours.size(), reference.size(),
                    100.0 * (double(ours.size()) - double(reference.size())) / double(reference.size()),
                    ours_db, c.psnr_db, ours_db - c.psnr_db);
        if (kSaneDeviations.count(c.wsq)) {
            EXPECT_GT(ours_db, c.psnr_db + 10.0);
            // Without the widening the encoder writes the reference encoder's file, overflow and all.
            std::vector<std::uint8_t> like_reference;
            ASSERT_TRUE(wsq::encode_image(input.data(), c.width, c.height, 500, c.rate, false,
                                          like_reference).ok());
            EXPECT_TRUE(like_reference == reference);
        } else {
            EXPECT_TRUE(same) << "encoded bytes differ from the reference encoder's";
        }
    }
    std::printf("byte-identical to the reference encoder: %d of %d\n", identical, compared);
}

}  // namespace
