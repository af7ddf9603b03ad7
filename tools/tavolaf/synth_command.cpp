// tavolaf synth: writes impressions of virtual fingers to image files, made by the same
// generator as the virtual scanner's, for tests, benchmarks and evaluations of one's own.

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "work_pool.h"
#include "images/grey_image_io.h"
#include "synth/impression.h"
#include "synth/master_finger.h"
#include "synth/random.h"

namespace tavolaf {
namespace {

namespace fs = std::filesystem;

constexpr long kMaxFingers = 100000;
constexpr long kMaxImpressions = 1000;

void print_synth_usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: tavolaf synth --fingers N --impressions M [--seed S] [--rolled]\n"
                 "                     [--condition normal|dry|wet] [--format png|raw] -o DIR\n\n"
                 "Writes M impressions of each of N virtual fingers as 600 x 600 8-bit grey\n"
                 "images at 500 ppi, named fFFFFF_II.png (finger, impression) in DIR. Finger k\n"
                 "of seed S has the same ridges in every run and is the virtual scanner's finger\n"
                 "slot k when k < 10 and TVSENS_VIRTUAL_SEED=S; each impression lays it down anew\n"
                 "(placement, rotation, skin distortion, pressure, noise). The same options give\n"
                 "the same files.\n\n"
                 "options:\n"
                 "  --fingers N       number of fingers, 1..%ld\n"
                 "  --impressions M   impressions of each finger, 1..%ld\n"
                 "  --seed S          the virtual person (default 1)\n"
                 "  --rolled          rolled impressions (nail to nail) instead of flat ones\n"
                 "  --condition C     skin condition: normal (default), dry or wet\n"
                 "  --format F        png (default) or raw (360000 bytes, no header)\n"
                 "  -o, --output DIR  where to write (made if missing)\n"
                 "  -h, --help        show this help\n\n"
                 "Exit code 0 when every file was written, 1 otherwise, 2 for bad options.\n",
                 kMaxFingers, kMaxImpressions);
}

struct Options {
    long fingers = 0;
    long impressions = 0;
    unsigned long long seed = 1;
    bool rolled = false;
    synth::SkinCondition condition = synth::SkinCondition::Normal;
    bool raw = false;
    std::optional<fs::path> output_dir;
};

bool parse_number(const char* text, long long lo, long long hi, long long& value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    return errno == 0 && *end == '\0' && value >= lo && value <= hi;
}

std::optional<int> parse_options(int argc, char** argv, Options& o) {
    auto bad = [](const char* what, const char* value) {
        std::fprintf(stderr, "tavolaf synth: bad %s '%s' (see 'tavolaf synth --help')\n", what,
                     value == nullptr ? "" : value);
        return std::optional<int>(2);
    };
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        long long n = 0;
        if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
            print_synth_usage(stdout);
            return 0;
        } else if (std::strcmp(a, "--rolled") == 0) {
            o.rolled = true;
        } else if (std::strcmp(a, "--fingers") == 0) {
            if (!parse_number(value, 1, kMaxFingers, n)) return bad("--fingers", value);
            o.fingers = static_cast<long>(n);
            ++i;
        } else if (std::strcmp(a, "--impressions") == 0) {
            if (!parse_number(value, 1, kMaxImpressions, n)) return bad("--impressions", value);
            o.impressions = static_cast<long>(n);
            ++i;
        } else if (std::strcmp(a, "--seed") == 0) {
            if (!parse_number(value, 0, (1LL << 62), n)) return bad("--seed", value);
            o.seed = static_cast<unsigned long long>(n);
            ++i;
        } else if (std::strcmp(a, "--condition") == 0) {
            if (value != nullptr && std::strcmp(value, "normal") == 0) {
                o.condition = synth::SkinCondition::Normal;
            } else if (value != nullptr && std::strcmp(value, "dry") == 0) {
                o.condition = synth::SkinCondition::Dry;
            } else if (value != nullptr && std::strcmp(value, "wet") == 0) {
                o.condition = synth::SkinCondition::Wet;
            } else {
                return bad("--condition", value);
            }
            ++i;
        } else if (std::strcmp(a, "--format") == 0) {
            if (value != nullptr && std::strcmp(value, "png") == 0) {
                o.raw = false;
            } else if (value != nullptr && std::strcmp(value, "raw") == 0) {
                o.raw = true;
            } else {
                return bad("--format", value);
            }
            ++i;
        } else if (std::strcmp(a, "-o") == 0 || std::strcmp(a, "--output") == 0) {
            if (value == nullptr || *value == '\0') return bad("output folder", value);
            o.output_dir = value;
            ++i;
        } else {
            return bad("option", a);
        }
    }
    if (o.fingers == 0) return bad("--fingers", "(missing)");
    if (o.impressions == 0) return bad("--impressions", "(missing)");
    if (!o.output_dir) return bad("output folder", "(missing -o)");
    return std::nullopt;
}

}  // namespace

int run_synth(int argc, char** argv) {
    Options o;
    if (std::optional<int> exit_code = parse_options(argc, argv, o)) return *exit_code;

    std::error_code ec;
    fs::create_directories(*o.output_dir, ec);
    if (ec || !fs::is_directory(*o.output_dir)) {
        std::fprintf(stderr, "tavolaf synth: cannot make folder '%s': %s\n",
                     o.output_dir->c_str(), ec ? ec.message().c_str() : "not a folder");
        return 1;
    }

    // One finger per task on every core; each finger's lines are printed in finger order once
    // all are made, so the listing is the same however the work was shared.
    std::vector<std::string> listing(static_cast<std::size_t>(o.fingers));
    std::atomic<int> failures{0};
    run_on_pool(static_cast<std::size_t>(o.fingers), core_count(), "synth", [&](std::size_t index, unsigned) {
        const long finger = static_cast<long>(index);
        // Made once per finger, then dropped: a long run keeps one master per worker.
        const synth::MasterFinger master = synth::make_master_finger(o.seed, static_cast<int>(finger));
        std::vector<std::uint8_t> image(synth::kPlatenBytes);
        for (long impression = 0; impression < o.impressions; ++impression) {
            const std::uint64_t seed = synth::mix_seed(o.seed, static_cast<std::uint64_t>(finger),
                                                       static_cast<std::uint64_t>(impression) + 1);
            const synth::ImpressionParams params = synth::random_collected_impression(seed, o.condition, o.rolled);
            synth::render_impression(master, params, image.data());
            char name[64];
            std::snprintf(name, sizeof name, "f%05ld_%02ld.%s", finger, impression, o.raw ? "raw" : "png");
            const fs::path path = *o.output_dir / name;
            const std::string error =
                o.raw ? images::write_raw(path, image, synth::kPlatenSide, synth::kPlatenSide)
                      : images::write_png_grey(path, image, synth::kPlatenSide, synth::kPlatenSide);
            if (!error.empty()) {
                std::fprintf(stderr, "tavolaf synth: %s\n", error.c_str());
                ++failures;
                continue;
            }
            listing[index] += path.string() + "\t" + synth::pattern_class_name(master.pattern.pattern) + "\n";
        }
    });
    for (const std::string& lines : listing) std::fputs(lines.c_str(), stdout);
    return failures == 0 ? 0 : 1;
}

}  // namespace tavolaf
