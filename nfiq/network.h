// The quality network: z-normalisation of the eleven features and an 11-22-5 perceptron with a
// sinusoid activation, all in float32 as the reference tool evaluates it, so that confidences
// agree to the last bit.
#pragma once

#include <array>

namespace nfiq {

inline constexpr int kFeatureCount = 11;
inline constexpr int kHiddenUnits = 22;
inline constexpr int kGradeCount = 5;

using FeatureVector = std::array<float, kFeatureCount>;
using GradeActivations = std::array<float, kGradeCount>;

struct NetworkFigures {
    std::array<float, kFeatureCount> mean;
    std::array<float, kFeatureCount> deviation;
    std::array<std::array<float, kFeatureCount>, kHiddenUnits> hidden_weights;
    std::array<float, kHiddenUnits> hidden_bias;
    std::array<std::array<float, kHiddenUnits>, kGradeCount> output_weights;
    std::array<float, kGradeCount> output_bias;
};

const NetworkFigures& network_figures();

// 0.5 * (1 + sin(x / 2)): the sine in double, rounded to float, the rest in double.
float network_activation(float x);

FeatureVector normalise_features(const FeatureVector& features);

// Activations of the output units for grades 1..5 from the normalised features.
GradeActivations network_outputs(const FeatureVector& normalised);

struct NetworkVerdict {
    int grade = 5;
    float confidence = 1.0f;
};

// Grade 1 + index of the largest activation (the lower grade wins an exact tie).
NetworkVerdict verdict_from(const GradeActivations& activations);

}  // namespace nfiq
