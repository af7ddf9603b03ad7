// The network: its figures against the published file, the published check cases, and the
// activation and tie rules.
#include "nfiq/network.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "nfiq/testing/reference_files.h"

namespace nfiq {
namespace {

// Keys keep their brackets, as in "[hidden]". Words stay text so that the check cases can be
// compared digit by digit as well as converted to numbers.
struct PublishedFile {
    std::map<std::string, std::vector<std::vector<std::string>>> sections;  // rows of words
};

// Gives nullopt when the file cannot be read, which the tests turn into a skip.
std::optional<PublishedFile> read_published() {
    const auto text =
        testing::read_text_file(testing::shared_data_dir() / "nfiq" / "nfiq-network.txt");
    if (!text) return std::nullopt;
    PublishedFile file;
    std::istringstream in(*text);
    std::string line, section;
    while (std::getline(in, line)) {
        // Cuts off a comment. Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;) row.push_back(w);
        if (row.empty()) continue;
        // A section row only switches the key under which the rows after it are collected; its own
        // words are not stored.
        if (row[0].front() == '[') {
            section = row[0];
            continue;
        }
        file.sections[section].push_back(row);
    }
    return file;
}

// strtof rounds the decimal text once, straight to float. Going through double could round twice
// and miss the last bit.
float as_float(const std::string& word) {
    return std::strtof(word.c_str(), nullptr);
}

TEST(NetworkFigures, EqualThePublishedFile) {
    const auto file = read_published();
    if (!file) GTEST_SKIP() << "nfiq-network.txt not found below " << testing::shared_data_dir();
    const NetworkFigures& net = network_figures();
    // at() throws if a section is missing, so an incomplete file fails the test instead of
    // comparing nothing.
    const auto& znorm = file->sections.at("[znorm]");
    const auto& hidden = file->sections.at("[hidden]");
    const auto& output = file->sections.at("[output]");
    ASSERT_EQ(znorm.size(), 11u);
    ASSERT_EQ(hidden.size(), 22u);
    ASSERT_EQ(output.size(), 5u);
    for (int i = 0; i < kFeatureCount; ++i) {
        EXPECT_EQ(net.mean[i], as_float(znorm[i][1])) << "mean f" << i + 1;
        EXPECT_EQ(net.deviation[i], as_float(znorm[i][2])) << "deviation f" << i + 1;
    }
    for (int j = 0; j < kHiddenUnits; ++j) {
        // A row is a label, 11 weights and the bias: weight i is word i + 1 and the bias is word
        // 12.
        ASSERT_EQ(hidden[j].size(), 13u) << "h" << j + 1;
        for (int i = 0; i < kFeatureCount; ++i)
            EXPECT_EQ(net.hidden_weights[j][i], as_float(hidden[j][i + 1]));
        EXPECT_EQ(net.hidden_bias[j], as_float(hidden[j][12])) << "bias h" << j + 1;
    }
    for (int k = 0; k < kGradeCount; ++k) {
        // Same layout with 22 weights: the label is word 0 and the bias is word 23.
        ASSERT_EQ(output[k].size(), 24u) << "o" << k + 1;
        for (int j = 0; j < kHiddenUnits; ++j)
            EXPECT_EQ(net.output_weights[k][j], as_float(output[k][j + 1]));
        EXPECT_EQ(net.output_bias[k], as_float(output[k][23])) << "bias o" << k + 1;
    }
}

// Nine significant digits are enough to tell any two different floats apart, so comparing the text
// is as strict as comparing the values.
std::string printed(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

TEST(NetworkOutputs, ReproduceThePublishedCheckCases) {
    const auto file = read_published();
    if (!file) GTEST_SKIP() << "nfiq-network.txt not found below " << testing::shared_data_dir();
    const auto& checks = file->sections.at("[check]");
    ASSERT_FALSE(checks.empty());
    for (const auto& row : checks) {
        // cN f1..f7 n1..n4 : o1..o5 : grade
        ASSERT_EQ(row.size(), 20u) << row[0];
        FeatureVector features{};
        for (int i = 0; i < 7; ++i) features[i] = as_float(row[1 + i]);
        // The row holds n1..n4 undivided. The network takes them as fractions of the first
        // feature, so features[0] must be filled before this loop.
        for (int i = 0; i < 4; ++i) features[7 + i] = as_float(row[8 + i]) / features[0];
        const GradeActivations outputs = network_outputs(normalise_features(features));
        for (int k = 0; k < kGradeCount; ++k)
            EXPECT_EQ(printed(outputs[k]), row[13 + k]) << row[0] << " o" << k + 1;
        EXPECT_EQ(verdict_from(outputs).grade, std::atoi(row[19].c_str())) << row[0];
    }
}

TEST(NetworkOutputs, MeanFeaturesGiveGradeTwo) {
    // An all-zero vector is what features equal to the means normalise to, as the last two lines
    // of this test confirm. The hidden units then see only their biases.
    const GradeActivations outputs = network_outputs(FeatureVector{});
    const float expected[kGradeCount] = {0.217961f, 0.375322f, 0.323060f, 0.035240f, 0.009975f};
    for (int k = 0; k < kGradeCount; ++k)
        EXPECT_NEAR(outputs[k], expected[k], 5e-7) << "o" << k + 1;
    EXPECT_EQ(verdict_from(outputs).grade, 2);
    const FeatureVector at_means = normalise_features(network_figures().mean);
    for (float z : at_means) EXPECT_EQ(z, 0.0f);
}

TEST(NetworkActivation, IsAHalfSineSquashedToZeroOne) {
    EXPECT_EQ(network_activation(0.0f), 0.5f);
    // At pi the sine of the half angle is 1, giving 0.5 * (1 + 1) = 1; at -pi it is -1, giving 0.
    EXPECT_FLOAT_EQ(network_activation(3.14159265f), 1.0f);
    EXPECT_NEAR(network_activation(-3.14159265f), 0.0f, 1e-7);
}

TEST(Verdict, LargestActivationWinsAndTheLowerGradeWinsATie) {
    struct Case {
        GradeActivations outputs;
        int grade;
        float confidence;
    } cases[] = {
        {{0.1f, 0.7f, 0.2f, 0.0f, 0.0f}, 2, 0.7f},
        {{0.1f, 0.2f, 0.2f, 0.3f, 0.3f}, 4, 0.3f},
        {{0.9f, 0.2f, 0.2f, 0.3f, 0.3f}, 1, 0.9f},
        {{0.0f, 0.0f, 0.0f, 0.0f, 0.4f}, 5, 0.4f},
    };
    // The second case ties grades 4 and 5 at 0.3 and expects 4.
    for (const Case& c : cases) {
        const NetworkVerdict v = verdict_from(c.outputs);
        EXPECT_EQ(v.grade, c.grade);
        EXPECT_EQ(v.confidence, c.confidence);
    }
}

}  // namespace
}  // namespace nfiq
