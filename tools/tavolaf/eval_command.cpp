// tavolaf eval: judges the extractor and matcher (or the scanner that took the images) over a
// set of images, by the protocol of the public fingerprint verification competitions. Every
// image is read (at its own size, or placed on the platen with --platen), extracted and graded
// once, on every core; then every
// genuine and impostor pair is compared in both directions. The figures go to standard output
// and into a report folder, with the raw tables they are computed from.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "eval/evaluation_report.h"
#include "eval/image_set.h"
#include "eval/pair_enumeration.h"
#include "eval/report_html.h"
#include "eval/report_json.h"
#ifdef TAVOLAF_EVAL_PLOTS
#include "eval/report_plots.h"
#endif
#include "eval/score_tables.h"
#include "extract/extractor_session.h"
#include "image_input.h"
#include "images/grey_image_io.h"
#include "match/ziz.h"
#include "match/ziz_rules.h"
#include "nfiq/nfiq_grade.h"
#include "template/finger_template.h"
#include "work_pool.h"

namespace tavolaf {
namespace {

namespace fs = std::filesystem;

// Handed to both the extractor and the NFIQ grader for every image. process_image looks at no
// resolution a file may state, so a print scanned at another density is still treated as 500.
constexpr int kResolution = 500;
constexpr int kExitFailures = 1;
constexpr const char* kDefaultReportDir = "eval-report";

// Compares the tables entry by entry, then their lengths, all at compile time. If the matcher's
// table were the shorter one, the loop would read past its end, which a constant expression does
// not allow, so the build would stop in that case too.
constexpr bool same_thresholds() {
    for (int level = 0; level < eval::kSecurityLevels; ++level)
        if (eval::kLevelThresholds[level] != match::ziz::kSecurityThresholds[level]) return false;
    return eval::kSecurityLevels == match::ziz::kSecurityLevels;
}
static_assert(same_thresholds(), "the report's level thresholds must be the matcher's");

// CLI11 fills these fields while parsing, and the run reads them afterwards. The workers share one
// const reference, so nothing may change them once extraction has begun.
struct Options {
    // Not filled by the parser: the command's closure copies it from inputs once it knows that
    // exactly one was given.
    fs::path input;
    fs::path report_dir = kDefaultReportDir;
    // At the image's own size unless --platen: on the white platen a small, light print's
    // histogram is mostly white, and the extractor's equalisation then loses its ridges.
    bool platen = false;
    // Not read by the run, which looks at platen alone. The flag needs a place to write to, and
    // giving it together with --platen is refused.
    bool native = false;  // the default said aloud
    // With 3 fingers of 3 impressions, the default gives 3 impostor pairs (first against first).
    // With the flag there are 27: 3 pairs of fingers, each with 3 x 3 impressions.
    bool all_impostors = false;
    std::optional<std::pair<int, int>> raw_size;
    // 0 means not given and stands for one worker per core. The option accepts 1 to 1024, so a
    // user cannot enter 0.
    unsigned threads = 0;
    bool compare = false;
    std::vector<std::string> inputs;  // the folder or list, or the two reports to compare
};

// One extractor per worker: the extractor keeps state between calls and is not re-entrant.
struct Worker {
    extract::ExtractorSession session;
    // The image size the session is set up for, or 0 x 0 when it is not set up.
    int width = 0;
    int height = 0;
};

// Runs on a pool thread. It writes only to its own image's outcome and record and to the worker of
// its thread, so it needs no lock. Failures are stored rather than printed, and run_evaluation
// reports the unreadable images in order afterwards.
void process_image(const eval::ImageEntry& entry, const Options& o, Worker& worker,
                   eval::ImageOutcome& outcome, tmpl::FingerTemplate& record) {
    images::GreyImage image = read_image_file(entry.path, o.raw_size);
    // Only an image that was read is placed on the platen. The check after it then catches a
    // failure of either step.
    if (image.ok() && o.platen) image = images::place_on_platen(image);
    if (!image.ok()) {
        outcome.read_error = image.error;
        return;
    }
    // A session serves one image size, so it is set up again only when the size changes. In a set
    // of equal sizes each worker calls Init once.
    if (worker.width != image.width || worker.height != image.height) {
        if (worker.session.initialised()) worker.session.Shutdown();
        // Cleared before Init so that a refused size leaves the worker marked as not set up. If
        // the old size stayed, a later image of that size would skip Init and be extracted with a
        // session already shut down.
        worker.width = worker.height = 0;
        const int rc = worker.session.Init(image.width, image.height, kResolution, tmpl::kStandardSize);
        if (rc != extract::kInitOk) {
            // The refusal goes into the field that otherwise takes Extract's code, so one field
            // tells why an image has no template.
            outcome.extract_code = rc;
        } else {
            worker.width = image.width;
            worker.height = image.height;
        }
    }
    // Zero here means that Init has just refused this size. Extraction is then skipped, but the
    // image is still graded below.
    if (worker.width != 0) {
        std::int32_t length = 0;
        outcome.extract_code = worker.session.Extract(image.bytes, record, length, 0);
        if (outcome.extracted()) outcome.minutiae = tmpl::minutiae_count(record.data());
    }
    // Graded whether or not extraction succeeded, and on the same image the extractor was given.
    // With --platen the white around the print is therefore part of what is graded.
    const nfiq::GradeResult grade = nfiq::grade(image.bytes.data(), image.width, image.height, kResolution);
    outcome.nfiq_code = grade.status;
    if (grade.status >= 0) outcome.nfiq_grade = grade.grade;
}

// Runs on the pool once all extraction is done. The records and outcomes are only read, and each
// call writes to its own pair, so the threads do not disturb each other.
void compare_pair(eval::PairScore& pair, const std::vector<eval::ImageOutcome>& outcomes,
                  const std::vector<tmpl::FingerTemplate>& records) {
    if (!outcomes[pair.a].extracted() || !outcomes[pair.b].extracted()) return;  // kNotCompared
    const unsigned char* a = records[pair.a].data();
    const unsigned char* b = records[pair.b].data();
    // The matcher's fourth output is received and dropped; only the scores and result codes are
    // kept.
    std::int32_t paired = 0;
    pair.result_ab = ZIZ_CompareTwo(a, b, &pair.score_ab, &paired);
    // The swapped order is a comparison of its own, since the two directions can score
    // differently. With 60 one way and 45 the other, the both-ways rule judges the pair by 45.
    pair.result_ba = ZIZ_CompareTwo(b, a, &pair.score_ba, &paired);
}

// Writes one report file; returns false (with a message) when it could not be written.
bool write_report_file(const fs::path& path, const std::string& text) {
    const std::string error = eval::write_text_file(path, text);
    if (error.empty()) return true;
    std::fprintf(stderr, "tavolaf eval: %s\n", error.c_str());
    return false;
}

// Works in strict stages: find the images, make the folder, extract them all, compare all pairs,
// build the report, write it. Bad input ends with 2 before any work, while a single unreadable
// image or unwritten file only turns the final status into 1.
int run_evaluation(const Options& o) {
    const auto start = std::chrono::steady_clock::now();
    std::error_code ec;
    // A path that does not exist also gives false here, so it goes to the list reader, whose error
    // is then printed.
    const bool is_folder = fs::is_directory(o.input, ec);
    eval::ImageSet set = is_folder ? eval::scan_image_folder(o.input, o.raw_size.has_value())
                                   : eval::read_image_list(o.input);
    if (!set.ok()) {
        std::fprintf(stderr, "tavolaf eval: %s\n", set.error.c_str());
        return kExitUsage;
    }
    for (const std::string& note : set.notes) std::fprintf(stderr, "tavolaf eval: %s\n", note.c_str());
    if (set.images.empty()) {
        std::fprintf(stderr, "tavolaf eval: %s: no images to evaluate\n", o.input.string().c_str());
        return kExitUsage;
    }
    // Made before the extraction, so that an unusable folder ends the run before the long work.
    // Whether the folder exists afterwards decides, not the error code of this call.
    fs::create_directories(o.report_dir, ec);
    if (!fs::is_directory(o.report_dir, ec)) {
        std::fprintf(stderr, "tavolaf eval: cannot make the report folder %s\n", o.report_dir.string().c_str());
        return kExitFailures;
    }

    eval::EvaluationData data;
    // From here on one index means the same image in images, outcomes and records, and the pairs
    // refer to images by that index too.
    data.images = std::move(set.images);
    data.outcomes.resize(data.images.size());
    // Sized in full beforehand: the workers write to elements by index, so the vector must not
    // grow while they run.
    std::vector<tmpl::FingerTemplate> records(data.images.size());
    const unsigned workers = o.threads != 0 ? o.threads : core_count();
    std::vector<Worker> pool(workers);
    run_on_pool(data.images.size(), workers, "extracting", [&](std::size_t i, unsigned w) {
        process_image(data.images[i], o, pool[w], data.outcomes[i], records[i]);
    });
    // Releases the extractor sessions; the comparisons need only the records.
    pool.clear();

    int status = 0;
    for (std::size_t i = 0; i < data.images.size(); ++i)
        if (!data.outcomes[i].read_error.empty()) {
            std::fprintf(stderr, "tavolaf eval: %s\n", data.outcomes[i].read_error.c_str());
            status = kExitFailures;
        }

    // All pairs are in place before the pool starts, because adding one could move the elements
    // the workers write to.
    for (const eval::ImagePair& p : eval::enumerate_pairs(data.images, o.all_impostors))
        data.pairs.push_back({p.a, p.b, p.kind});
    run_on_pool(data.pairs.size(), workers, "comparing", [&](std::size_t i, unsigned) {
        compare_pair(data.pairs[i], data.outcomes, records);
    });

    eval::EvaluationReport report =
        eval::build_report(data, o.input.string(), o.all_impostors, !o.platen);
    // Taken before the files are written, so the time covers reading, extracting, comparing and
    // building the report.
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    bool written = write_report_file(o.report_dir / "images.tsv", eval::format_images_table(data));
    // The call stands left of && so that this file is still attempted when an earlier one failed.
    // The other way round, one failure would skip all the files after it.
    written = write_report_file(o.report_dir / "scores.tsv", eval::format_scores_table(data)) && written;
    written = write_report_file(o.report_dir / "report.json", eval::format_report_json(report)) && written;
    bool plots = false;
#ifdef TAVOLAF_EVAL_PLOTS
    // An empty string means that the plots were drawn. Only then is the page below told that it
    // has plots to show.
    if (const std::string error = eval::draw_report_plots(report, o.report_dir); !error.empty()) {
        std::fprintf(stderr, "tavolaf eval: %s\n", error.c_str());
        written = false;
    } else {
        plots = true;
    }
#endif
    written = write_report_file(o.report_dir / "report.html", eval::format_report_html(report, plots)) && written;
    if (!written) status = kExitFailures;

    std::fputs(eval::format_summary(report).c_str(), stdout);
    std::printf("Report folder  %s\n", o.report_dir.string().c_str());
    std::fflush(stdout);
    return status;
}

bool read_report(const fs::path& path, eval::EvaluationReport& report) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tavolaf eval: %s: cannot be opened\n", path.string().c_str());
        return false;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    if (eval::parse_report_json(text, report, error)) return true;
    std::fprintf(stderr, "tavolaf eval: %s: %s\n", path.string().c_str(), error.c_str());
    return false;
}

int run_compare(const fs::path& a, const fs::path& b) {
    eval::EvaluationReport ra, rb;
    // Stops at the first report that fails, and read_report has already printed the reason.
    if (!read_report(a, ra) || !read_report(b, rb)) return kExitUsage;
    std::fputs(eval::format_comparison(ra, a.string(), rb, b.string()).c_str(), stdout);
    return 0;
}

}  // namespace

// Only declares the options. The returned closure does the work and must be called after parsing,
// when the fields hold their values.
CommandRun define_eval(CLI::App& app) {
    describe(app,
             "eval DIR_OR_LIST [-o REPORT_DIR] [--platen] [--all-impostors]\n"
             "     [--size WxH] [--threads N]\n"
             "eval --compare A.json B.json",
             "Evaluates the station's extractor and matcher on a set of fingerprint images.\n\n"
             "DIR_OR_LIST is a folder of images named FINGER_IMPRESSION.EXT (101_3.png: finger 101,\n"
             "impression 3; PNG, BMP, PGM, TIFF, and RAW with --size) or a list file with one\n"
             "'IMAGE FINGER-ID' line per image (paths relative to the list's folder). Each image is\n"
             "extracted and graded with NFIQ once, at its own size (with --platen: placed on the\n"
             "station's 600 x 600 white platen, centred, cropped where larger, as the station\n"
             "sees a capture; the summary says which). Genuine pairs are every pair of impressions of\n"
             "one finger; impostor pairs the first impression of each finger against the first of\n"
             "every other. Each pair is compared both ways: the smaller score decides as in\n"
             "ZIZ_VerifyOne2One, and A with B alone is the one-way score of ZIZ_CompareTwo.",
             "The summary goes to standard output, progress to standard error. Exit code 0, 1 when\n"
             "an image could not be read or a report file not written (the rest is done), 2 for\n"
             "bad options or input.");
    // CLI11 keeps references to these fields and writes to them after this function has returned.
    // The shared pointer in the closures keeps them alive until then.
    auto o = std::make_shared<Options>();
    app.add_option("DIR_OR_LIST", o->inputs, "the folder or list file of images (two report.json\nfiles with --compare)")
        ->type_name("DIR_OR_LIST");
    app.add_option_function<std::string>(
           "-o,--output", [o](const std::string& dir) { o->report_dir = dir; },
           std::string("report folder (default ") + kDefaultReportDir +
               "): images.tsv, scores.tsv,\nreport.json, the plots and report.html")
        ->type_name("DIR");
    // Kept so that --native below can name it as the option it excludes.
    CLI::Option* platen = app.add_flag(
        "--platen", o->platen,
        "place each image on the station's 600 x 600 white platen, as the\nstation sees its captures");
    // The own size was once an option; it stays accepted for scripts that name it.
    app.add_flag("--native", o->native, "keep each image at its own size (the default)")->excludes(platen);
    app.add_flag("--all-impostors", o->all_impostors, "every cross-finger pair is an impostor pair");
    add_image_size_option(app, o->raw_size, "width and height of RAW images (RAW files are left out without)");
    accept_integer(app.add_option("--threads", o->threads, "worker threads (default: every core)")
                       ->type_name("N"),
                   1, 1024);
    app.add_flag("--compare", o->compare, "print two report.json files side by side");
    // The number of inputs is checked here, not by the parser, because it depends on --compare:
    // two reports with it, one folder or list without.
    return [o, &app] {
        if (o->compare) {
            if (o->inputs.size() != 2)
                return usage_error(app, "bad arguments: --compare needs two report.json files");
            // The other options play no part in a comparison, and no report folder is made.
            return run_compare(o->inputs[0], o->inputs[1]);
        }
        if (o->inputs.size() != 1) return usage_error(app, "bad arguments: expected one folder or list file");
        o->input = o->inputs[0];
        return run_evaluation(*o);
    };
}

}  // namespace tavolaf
