// How real the virtual fingers look to the station's own extractor and matcher: minutiae per
// flat impression, genuine pairs (two impressions of one finger) passing ZIZ_VerifyOne2One at
// level 5, impostor pairs (different fingers) passing at level 1. Impressions are the ones
// `tavolaf synth --seed S` writes.
//
// usage: synth_realism [--fingers N] [--seed S] [--impostors K]
//   N fingers (default 100) x 4 impressions: 2N genuine pairs; K impostor pairs (default 1000).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "extract/template_extractor.h"
#include "match/ziz.h"
#include "synth/impression.h"
#include "synth/master_finger.h"
#include "synth/random.h"
#include "template/finger_template.h"

namespace {

constexpr int kImpressionsPerFinger = 4;
constexpr int kTemplateBytes = 400;

}  // namespace

int main(int argc, char** argv) {
    int fingers = 100, impostors = 1000;
    unsigned long long seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--fingers") == 0) fingers = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--impostors") == 0) impostors = std::atoi(argv[i + 1]);
    }
    if (fingers < 2 || impostors < 1) {
        std::fprintf(stderr, "usage: synth_realism [--fingers N>=2] [--seed S] [--impostors K]\n");
        return 2;
    }

    using Template = std::vector<unsigned char>;
    std::vector<std::vector<Template>> templates(fingers);
    std::vector<int> minutiae;
    std::vector<std::uint8_t> image(synth::kPlatenBytes);
    int extract_failures = 0;
    extract::TemplateExtractor::Init(600, 600, 500, kTemplateBytes);
    for (int f = 0; f < fingers; ++f) {
        const synth::MasterFinger master = synth::make_master_finger(seed, f);
        for (int i = 0; i < kImpressionsPerFinger; ++i) {
            const auto params = synth::random_impression(
                synth::mix_seed(seed, static_cast<std::uint64_t>(f), static_cast<std::uint64_t>(i) + 1),
                synth::SkinCondition::Normal, false);
            synth::render_impression(master, params, image.data());
            Template t(kTemplateBytes, 0);
            std::int32_t length = 0;
            const int result = extract::TemplateExtractor::Extract(image.data(), t.data(), &length, 0);
            if (result != 0 && result != 107) ++extract_failures;
            minutiae.push_back(t[tmpl::kOffsetCount]);
            templates[f].push_back(std::move(t));
        }
    }
    extract::TemplateExtractor::Shutdown();

    std::sort(minutiae.begin(), minutiae.end());
    const int in_range = static_cast<int>(std::count_if(minutiae.begin(), minutiae.end(),
                                                        [](int n) { return n >= 25 && n <= 70; }));
    double mean = 0;
    for (int n : minutiae) mean += n;
    mean /= static_cast<double>(minutiae.size());

    int genuine = 0, genuine_pass = 0;
    for (int f = 0; f < fingers; ++f) {
        for (int pair = 0; pair < kImpressionsPerFinger / 2; ++pair) {
            ++genuine;
            if (ZIZ_VerifyOne2One(templates[f][2 * pair].data(), templates[f][2 * pair + 1].data(), 5) == 0)
                ++genuine_pass;
        }
    }
    synth::Random pick(seed ^ 0xABCDEFull);
    int impostor_pass = 0;
    for (int k = 0; k < impostors; ++k) {
        const int a = pick.below(fingers);
        int b = pick.below(fingers - 1);
        if (b >= a) ++b;
        if (ZIZ_VerifyOne2One(templates[a][pick.below(kImpressionsPerFinger)].data(),
                              templates[b][pick.below(kImpressionsPerFinger)].data(), 1) == 0)
            ++impostor_pass;
    }

    std::printf("flat impressions: %zu (extractor failures %d)\n", minutiae.size(), extract_failures);
    std::printf("minutiae: min %d, median %d, max %d, mean %.1f; in 25..70: %d (%.1f %%)\n",
                minutiae.front(), minutiae[minutiae.size() / 2], minutiae.back(), mean, in_range,
                100.0 * in_range / static_cast<double>(minutiae.size()));
    std::printf("genuine pairs passing level 5: %d of %d (%.1f %%)\n", genuine_pass, genuine,
                100.0 * genuine_pass / genuine);
    std::printf("impostor pairs passing level 1: %d of %d (%.2f %%)\n", impostor_pass, impostors,
                100.0 * impostor_pass / impostors);
    return 0;
}
