// tavolaf synth: writes impressions of virtual fingers to image files, made by the same
// generator as the virtual scanner's, for tests, benchmarks and evaluations of one's own.

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "images/grey_image_io.h"
#include "work_pool.h"
#include "synth/impression.h"
#include "synth/master_finger.h"
#include "synth/random.h"

namespace tavolaf {
namespace {

namespace fs = std::filesystem;

// Finger numbers run from 0, so the highest is 99999 and fits the five digits of the file name.
constexpr long kMaxFingers = 100000;
constexpr long kMaxImpressions = 1000;

// The zero counts and the empty folder never reach the work, because those three options are
// required.
struct Options {
    long fingers = 0;
    long impressions = 0;
    unsigned long long seed = 1;
    bool rolled = false;
    std::string condition = "normal";
    std::string format = "png";
    std::optional<fs::path> output_dir;
};

// Expects options already checked by the parser: output_dir is dereferenced without a test.
// Returns 1 if the folder cannot be made or any file fails, otherwise 0.
int write_impressions(const Options& o) {
    const bool raw = o.format == "raw";
    // Any text other than dry and wet means normal; the option accepts no word outside the three.
    const synth::SkinCondition condition = o.condition == "dry"   ? synth::SkinCondition::Dry
                                           : o.condition == "wet" ? synth::SkinCondition::Wet
                                                                  : synth::SkinCondition::Normal;

    std::error_code ec;
    fs::create_directories(*o.output_dir, ec);
    // The return value of create_directories is of no use here, being false for a folder that
    // already exists. The error code and a look at the path decide instead.
    if (ec || !fs::is_directory(*o.output_dir)) {
        std::fprintf(stderr, "tavolaf synth: cannot make folder '%s': %s\n",
                     o.output_dir->c_str(), ec ? ec.message().c_str() : "not a folder");
        return 1;
    }

    // One finger per task on every core; each finger's lines are printed in finger order once
    // all are made, so the listing is the same however the work was shared.
    std::vector<std::string> listing(static_cast<std::size_t>(o.fingers));
    // Atomic because several workers may fail at the same time.
    std::atomic<int> failures{0};
    // Each task writes only listing[index], its own element of a vector already at full size, so
    // the workers need no lock.
    run_on_pool(static_cast<std::size_t>(o.fingers), core_count(), "synth", [&](std::size_t index, unsigned) {
        const long finger = static_cast<long>(index);
        // Made once per finger, then dropped: a long run keeps one master per worker.
        const synth::MasterFinger master = synth::make_master_finger(o.seed, static_cast<int>(finger));
        // One buffer for each finger, drawn over by each of its impressions.
        std::vector<std::uint8_t> image(synth::kPlatenBytes);
        for (long impression = 0; impression < o.impressions; ++impression) {
            // The seed depends on the person, the finger and the impression alone, not on the
            // worker or the order of work. Asking for more fingers or impressions therefore leaves
            // the seeds of the earlier ones unchanged.
            const std::uint64_t seed = synth::mix_seed(o.seed, static_cast<std::uint64_t>(finger),
                                                       static_cast<std::uint64_t>(impression) + 1);
            // The variety of a collected set (edges, tips, pale or noisy captures, dry to wet
            // skin); the virtual scanner lays fingers down as an attended capture does.
            const synth::ImpressionParams params =
                synth::random_collected_impression(seed, condition, o.rolled);
            synth::render_impression(master, params, image.data());
            char name[64];
            // Finger 7, impression 3 gives f00007_03.png. The impression is padded to two digits
            // and simply grows to three from 100 on, so names stay distinct though they no longer
            // sort by number.
            std::snprintf(name, sizeof name, "f%05ld_%02ld.%s", finger, impression, raw ? "raw" : "png");
            const fs::path path = *o.output_dir / name;
            const std::string error =
                raw ? images::write_raw(path, image, synth::kPlatenSide, synth::kPlatenSide)
                    : images::write_png_grey(path, image, synth::kPlatenSide, synth::kPlatenSide);
            if (!error.empty()) {
                std::fprintf(stderr, "tavolaf synth: %s\n", error.c_str());
                // One failed file does not end the run: the finger's other impressions are still
                // made, and the exit code tells of the failure at the end.
                ++failures;
                continue;
            }
            // Reached only after a successful write, so the listing names no file that failed.
            listing[index] += path.string() + "\t" + synth::pattern_class_name(master.pattern.pattern) + "\n";
        }
    });
    // Printed even when some files failed, so the caller learns which ones are there.
    for (const std::string& lines : listing) std::fputs(lines.c_str(), stdout);
    return failures == 0 ? 0 : 1;
}

}  // namespace

// Declares the options and returns the action; nothing is generated until that is called.
CommandRun define_synth(CLI::App& app) {
    describe(app,
             "synth --fingers N --impressions M [--seed S] [--rolled]\n"
             "      [--condition normal|dry|wet] [--format png|raw] -o DIR",
             "Writes M impressions of each of N virtual fingers as 600 x 600 8-bit grey\n"
             "images at 500 ppi, named fFFFFF_II.png (finger, impression) in DIR. Finger k\n"
             "of seed S has the same ridges in every run and is the virtual scanner's finger\n"
             "slot k when k < 10 and TVSENS_VIRTUAL_SEED=S; each impression lays it down anew\n"
             "(placement, rotation, skin distortion, pressure, noise) with the variety of a\n"
             "collected set: fingers cut by the platen's edge, tips, pale or noisy captures,\n"
             "skin from dry to wet. The same options give the same files, on any number of\n"
             "cores (one finger per task).",
             "output: one line per file written, tab-separated: path, pattern class.\n"
             "Exit code 0 when every file was written, 1 otherwise, 2 for bad options.");
    // Shared because the parser writes to the fields after this function has returned, and both
    // the output option's callback and the returned action hold a copy of the pointer.
    auto o = std::make_shared<Options>();
    accept_integer(app.add_option("--fingers", o->fingers,
                                  "number of fingers, 1.." + std::to_string(kMaxFingers))
                       ->type_name("N")
                       ->required(),
                   1, kMaxFingers);
    accept_integer(app.add_option("--impressions", o->impressions,
                                  "impressions of each finger, 1.." + std::to_string(kMaxImpressions))
                       ->type_name("M")
                       ->required(),
                   1, kMaxImpressions);
    // Zero is a valid seed. The upper bound, 2 to the power 62, fits in a signed 64-bit number as
    // well as in the unsigned field.
    accept_integer(app.add_option("--seed", o->seed, "the virtual person (default 1)")->type_name("S"),
                   0, 1LL << 62);
    app.add_flag("--rolled", o->rolled, "rolled impressions (nail to nail) instead of flat ones");
    accept_one_of(app.add_option("--condition", o->condition, "skin condition: normal (default), dry or wet"),
                  {"normal", "dry", "wet"});
    accept_one_of(app.add_option("--format", o->format, "png (default) or raw (360000 bytes, no header)"),
                  {"png", "raw"});
    // A callback stores the folder, turning the text into a path. An empty name is refused here,
    // as required alone asks only that the option be given.
    accept(app.add_option_function<std::string>(
                  "-o,--output", [o](const std::string& dir) { o->output_dir = dir; },
                  "where to write (made if missing)")
               ->type_name("DIR")
               ->required(),
           "a folder", [](const std::string& dir) { return !dir.empty(); });
    // Holds the options by value of the pointer, so they live as long as the action does.
    return [o] { return write_impressions(*o); };
}

}  // namespace tavolaf
