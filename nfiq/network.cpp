/*
 * Scores a feature vector: it is scaled by the stored means and deviations, passed through one
 * hidden layer, and the strongest output unit gives the grade. The weighted sums are kept in float
 * and run in index order with the bias added last, since another order or a wider type could round
 * differently.
 */
#include "nfiq/network.h"

#include <cmath>

namespace nfiq {

float network_activation(float x) {
    const float s = static_cast<float>(std::sin(0.5 * static_cast<double>(x)));
    return static_cast<float>(0.5 * (1.0 + static_cast<double>(s)));
}

FeatureVector normalise_features(const FeatureVector& features) {
    const NetworkFigures& net = network_figures();
    FeatureVector z{};
    for (int i = 0; i < kFeatureCount; ++i) z[i] = (features[i] - net.mean[i]) / net.deviation[i];
    return z;
}

GradeActivations network_outputs(const FeatureVector& normalised) {
    const NetworkFigures& net = network_figures();
    std::array<float, kHiddenUnits> hidden{};
    for (int j = 0; j < kHiddenUnits; ++j) {
        float acc = 0.0f;
        for (int i = 0; i < kFeatureCount; ++i)
            acc = acc + net.hidden_weights[j][i] * normalised[i];
        hidden[j] = network_activation(net.hidden_bias[j] + acc);
    }
    GradeActivations out{};
    for (int k = 0; k < kGradeCount; ++k) {
        float acc = 0.0f;
        for (int j = 0; j < kHiddenUnits; ++j) acc = acc + net.output_weights[k][j] * hidden[j];
        out[k] = network_activation(net.output_bias[k] + acc);
    }
    return out;
}

NetworkVerdict verdict_from(const GradeActivations& activations) {
    int best = 0;
    for (int k = 1; k < kGradeCount; ++k) {
        // Strictly greater keeps the earlier index on a tie: 0.3 at both index 3 and index 4 gives
        // grade 4.
        if (activations[k] > activations[best]) best = k;
    }
    return {best + 1, activations[best]};
}

}  // namespace nfiq
