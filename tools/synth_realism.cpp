// How real the virtual fingers look to the station's own extractor, NFIQ and matcher, judged
// by the figures real optical sets give. For each seed it runs exactly what a user would:
//
//   tavolaf synth --fingers N --impressions M --seed S -o WORK/images-S
//   tavolaf eval WORK/images-S --all-impostors -o WORK/report-S
//
// and reads the report's tables back. Targets, per seed: NFIQ grade 1 for at most 60 % of the
// impressions and grades 3 to 5 for at least 15 %; an equal error rate (both ways) between
// 1 % and 10 %; no cross-finger pair passing security level 5; 30 to 70 minutiae in a typical
// impression. The time of `tavolaf synth` is reported as wall time and as its CPU time (user +
// system), since the machine may be shared.
//
// usage: synth_realism [--seeds 1,2,3] [--fingers 100] [--impressions 8] [--work DIR]
// Exit code 0 when every target is met, 1 when one is missed, 2 for bad options or a failed run.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "eval/evaluation_report.h"
#include "eval/score_tables.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMaxGradeOneShare = 0.60;
constexpr double kMinPoorShare = 0.15;  // grades 3..5
constexpr double kMinEer = 0.01, kMaxEer = 0.10;
constexpr int kImpostorLevel = 5;
constexpr int kTypicalMinutiaeLow = 30, kTypicalMinutiaeHigh = 70;

struct Run {
    bool ok = false;
    double wall_s = 0, cpu_s = 0;
};

// Runs argv with standard output sent to /dev/null; its wall and CPU time.
Run run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);  // or the child would write what is still buffered here
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return {};
    Run r;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu_s = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
              usage.ru_stime.tv_usec * 1e-6;
    return r;
}

const char* mark(bool met) { return met ? "ok" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> seeds = {1, 2, 3};
    long fingers = 100, impressions = 8;
    fs::path work = fs::temp_directory_path() / "synth_realism";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seeds") == 0) {
            seeds.clear();
            for (const char* p = argv[i + 1]; *p != '\0';) {
                char* end = nullptr;
                seeds.push_back(std::strtol(p, &end, 10));
                if (end == p) return 2;
                p = *end == ',' ? end + 1 : end;
            }
        } else if (std::strcmp(argv[i], "--fingers") == 0) {
            fingers = std::atol(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--impressions") == 0) {
            impressions = std::atol(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--work") == 0) {
            work = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: synth_realism [--seeds 1,2,3] [--fingers N] [--impressions M] [--work DIR]\n");
            return 2;
        }
    }
    if (seeds.empty() || fingers < 2 || impressions < 2) {
        std::fprintf(stderr, "synth_realism: at least one seed, two fingers and two impressions\n");
        return 2;
    }

    bool all_met = true;
    for (long seed : seeds) {
        const fs::path images = work / ("images-" + std::to_string(seed));
        const fs::path report = work / ("report-" + std::to_string(seed));
        std::error_code ec;
        fs::remove_all(images, ec);
        fs::remove_all(report, ec);
        const Run synth = run({TAVOLAF_PATH, "synth", "--fingers", std::to_string(fingers), "--impressions",
                               std::to_string(impressions), "--seed", std::to_string(seed), "-o", images.string()});
        const Run evaluation = run({TAVOLAF_PATH, "eval", images.string(), "--all-impostors", "-o", report.string()});
        eval::EvaluationData data;
        std::string error;
        if (!synth.ok || !evaluation.ok ||
            !eval::read_tables(report / "images.tsv", report / "scores.tsv", data, error)) {
            std::fprintf(stderr, "synth_realism: seed %ld: the run failed %s\n", seed, error.c_str());
            return 2;
        }
        const eval::EvaluationReport r = eval::build_report(data, images.string(), true, false);

        const double n = static_cast<double>(r.images);
        const double grade_one = r.nfiq_grades[0] / n;
        const double poor = (r.nfiq_grades[2] + r.nfiq_grades[3] + r.nfiq_grades[4]) / n;
        const double eer = r.both_ways.eer ? r.both_ways.eer->eer : -1.0;
        std::int32_t worst_impostor = 0;
        std::size_t impostors_passing = 0;
        for (const eval::PairScore& p : data.pairs) {
            if (p.kind != eval::PairKind::Impostor) continue;
            const std::int32_t score = eval::pair_score(p, eval::ScoreRule::BothWays);
            worst_impostor = std::max(worst_impostor, score);
            impostors_passing += score > eval::kLevelThresholds[kImpostorLevel];
        }
        std::vector<int> minutiae;
        for (const eval::ImageOutcome& o : data.outcomes)
            if (o.extracted()) minutiae.push_back(o.minutiae);
        std::sort(minutiae.begin(), minutiae.end());
        const int low = minutiae.empty() ? 0 : minutiae[minutiae.size() / 10];
        const int median = minutiae.empty() ? 0 : minutiae[minutiae.size() / 2];
        const int high = minutiae.empty() ? 0 : minutiae[minutiae.size() * 9 / 10];

        const bool grades_met = grade_one <= kMaxGradeOneShare && poor >= kMinPoorShare;
        const bool eer_met = eer >= kMinEer && eer <= kMaxEer;
        const bool impostors_met = impostors_passing == 0;
        const bool minutiae_met = median >= kTypicalMinutiaeLow && median <= kTypicalMinutiaeHigh;
        all_met = all_met && grades_met && eer_met && impostors_met && minutiae_met;

        std::printf("seed %ld: %zu impressions of %zu fingers, %zu genuine and %zu impostor pairs\n", seed,
                    r.images, r.fingers, r.genuine_pairs, r.impostor_pairs);
        std::printf("  NFIQ grades 1..5          %zu / %zu / %zu / %zu / %zu: grade 1 %.1f %% (<= 60), 3-5 %.1f %% (>= 15)  %s\n",
                    r.nfiq_grades[0], r.nfiq_grades[1], r.nfiq_grades[2], r.nfiq_grades[3], r.nfiq_grades[4],
                    100 * grade_one, 100 * poor, mark(grades_met));
        std::printf("  EER (both ways)           %.2f %% (1 .. 10)  %s\n", 100 * eer, mark(eer_met));
        std::printf("  impostors above level %d   %zu (0), highest impostor score %d  %s\n", kImpostorLevel,
                    impostors_passing, worst_impostor, mark(impostors_met));
        std::printf("  minutiae per impression   10 %% %d, median %d, 90 %% %d (median 30 .. 70)  %s\n", low,
                    median, high, mark(minutiae_met));
        std::printf("  extraction failures       %zu, templates under 8 minutiae %zu\n", r.not_extracted,
                    r.few_minutiae);
        std::printf("  tavolaf synth             %.2f s wall, %.2f s CPU (%.1f ms CPU per impression)\n",
                    synth.wall_s, synth.cpu_s, 1000 * synth.cpu_s / n);
    }
    return all_met ? 0 : 1;
}
