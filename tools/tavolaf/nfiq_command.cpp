// tavolaf nfiq: grades images with the station's NFIQ 1.0, exactly as the review pages do, and
// optionally writes every intermediate product in the text layouts other NFIQ 1.0 tools use, so
// that results can be diffed against theirs.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "image_input.h"
#include "images/grey_image_io.h"
#include "nfiq/binary_image.h"
#include "nfiq/block_map_text.h"
#include "nfiq/minutiae_text.h"
#include "review/image_quality.h"

namespace tavolaf {
namespace {

namespace fs = std::filesystem;

// The option parser fills these fields and grade_images reads them. An empty dump_dir means no
// dump, and an empty picture_dir means each picture goes beside its image.
struct Options {
    std::vector<std::string> images;
    // Stays empty when no size was given; it is handed to the reader for each image in the run.
    std::optional<std::pair<int, int>> raw_size;
    bool features = false;
    bool picture = false;
    std::string dump_dir;
    // Read only when picture is set, so giving a folder alone writes no pictures.
    std::string picture_dir;
};

// Writes a whole file under a temporary name, then renames it into place.
std::string write_file(const fs::path& path, const void* data, std::size_t size) {
    // The suffix is added to the full name, as in print.qm.part, so the file lies in the target's
    // own folder and the rename stays within one file system. Until then an existing target keeps
    // its old contents.
    const fs::path temporary = path.string() + ".part";
    {
        // The inner block closes the stream before the rename that follows it.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        // Flushing here brings out errors still hidden in the buffer, such as a full disk. A
        // failed open is caught too, because the stream then stays in its failed state.
        if (!out.flush()) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return "cannot write " + path.string();
        }
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) return "cannot write " + path.string() + ": " + ec.message();
    // Empty text means success; the callers treat any other text as the message to report.
    return {};
}

std::string write_text(const fs::path& path, const std::string& text) {
    return write_file(path, text.data(), text.size());
}

// The maps, the binarised image and the minutiae of one graded image.
std::string write_dump(const fs::path& dir, const std::string& name, const images::GreyImage& image,
                       const nfiq::GradeResult& result) {
    std::error_code ec;
    // A folder that already exists is not an error here, so several images can share one.
    fs::create_directories(dir, ec);
    if (ec) return "cannot create " + dir.string() + ": " + ec.message();
    // The table holds pointers into result, so nothing is copied and it is valid only during this
    // call.
    const std::pair<const char*, const nfiq::BlockMap*> maps[] = {
        {".dm", &result.maps.direction},
        {".lcm", &result.maps.low_contrast},
        {".lfm", &result.maps.low_flow},
        {".hcm", &result.maps.high_curve},
        {".qm", &result.maps.quality}};
    // The extension is appended, not replaced, because a name may itself contain a dot: 101_1.600
    // becomes 101_1.600.dm. The first failure ends the dump, and files written before it stay.
    for (const auto& [extension, map] : maps) {
        const std::string error =
            write_text(dir / (name + extension), nfiq::format_block_map(*map));
        if (!error.empty()) return error;
    }
    const std::vector<std::uint8_t> brw = nfiq::to_grey_bytes(result.binary);
    // From here on each step runs only while error is still empty, so the first failure is the one
    // returned.
    std::string error = write_file(dir / (name + ".brw"), brw.data(), brw.size());
    if (error.empty())
        error = write_text(dir / (name + ".min"),
                           nfiq::format_minutiae_list(result.minutiae, image.width, image.height));
    if (error.empty())
        error =
            write_text(dir / (name + ".xyt"), nfiq::format_xyt_list(result.minutiae, image.height));
    return error;
}

// Prints one line of tab-separated columns. A negative code puts dashes in place of grade and
// confidence and leaves out the features even if they were asked for, so such a line has four
// columns; otherwise it has four, or fifteen with features.
void print_line(const std::string& path, const review::QualityOutcome& out, bool features) {
    if (out.code < 0) {
        std::printf("%s\t%d\t-\t-\n", path.c_str(), out.code);
        return;
    }
    std::printf("%s\t%d\t%d\t%.6f", path.c_str(), out.code, out.grade,
                static_cast<double>(out.confidence));
    if (features) {
        const nfiq::FeatureVector& f = out.detail.features;
        // f1..f7 are counts, f8..f11 shares of the foreground.
        for (int i = 0; i < 7; ++i) std::printf("\t%d", static_cast<int>(f[i]));
        for (int i = 7; i < nfiq::kFeatureCount; ++i)
            std::printf("\t%.6f", static_cast<double>(f[i]));
    }
    std::printf("\n");
}

// Takes each image through reading, grading, printing and then the optional files. A failure is
// reported and counted, and the run goes on with the next step or image. One image can count
// twice, once for its dump and once for its picture; the exit code only tells whether the count is
// zero.
int grade_images(const Options& options) {
    int failures = 0;
    // Output names already written in this run: two images with the same name must not
    // overwrite each other's files unnoticed.
    std::set<std::string> written;
    // Returns true the first time an output path is seen in this run. The path is resolved first,
    // so out/a.qm and ./out/a.qm count as the same file, and this works before the file exists. If
    // it can't be resolved, the path is compared as given.
    auto claim = [&](const fs::path& output) {
        std::error_code ec;
        const fs::path key = fs::weakly_canonical(output, ec);
        return written.insert((ec ? output : key).string()).second;
    };
    for (const std::string& path_text : options.images) {
        const fs::path path(path_text);
        const images::GreyImage image = read_image_file(path, options.raw_size);
        // An image that can't be read gets no line on standard output, only the message on
        // standard error.
        if (!image.ok()) {
            std::fprintf(stderr, "tavolaf nfiq: %s\n", image.error.c_str());
            ++failures;
            continue;
        }
        // The picture buffer is as large as the image needs, at least the station's.
        std::vector<std::uint8_t> picture_bytes(
            std::max<std::size_t>(images::kQualityMapBytes,
                                  static_cast<std::size_t>(image.width) * image.height),
            images::kWhite);
        // The picture borrows the memory of picture_bytes, so that vector must not be resized or
        // destroyed while the picture is in use. Its width and height are read again below to tell
        // how many bytes to write.
        images::QualityMapImage picture{0, 0, picture_bytes.data()};
        const review::QualityOutcome out =
            review::grade_image(image.bytes.data(), image.width, image.height, review::kImageDepth,
                                review::kDefaultResolution, picture, picture_bytes.size());
        print_line(path_text, out, options.features);
        // Flushed for each image, so its line comes out before any error about its files when both
        // streams go to the same place.
        std::fflush(stdout);
        // Only negative codes count as failures. An empty image or one with too few minutiae goes
        // on to the dump and the picture and leaves the exit code alone.
        if (out.code < 0) {
            ++failures;
            continue;
        }
        const std::string name = path.stem().string();
        if (!options.dump_dir.empty()) {
            // The .qm path stands for all eight files of the dump, since they share folder and
            // name. An image listed twice is refused the second time as well.
            const fs::path first = fs::path(options.dump_dir) / (name + ".qm");
            const std::string error = claim(first)
                                          ? write_dump(options.dump_dir, name, image, out.detail)
                                          : path_text + ": the dump " + first.string() +
                                                " was already written for another image";
            if (!error.empty()) {
                std::fprintf(stderr, "tavolaf nfiq: %s\n", error.c_str());
                ++failures;
            }
        }
        if (options.picture) {
            // A bare file name such as print.png has an empty parent path. Then no folder is
            // created and the picture goes into the current folder.
            const fs::path dir =
                options.picture_dir.empty() ? path.parent_path() : fs::path(options.picture_dir);
            std::error_code ec;
            if (!dir.empty()) fs::create_directories(dir, ec);
            const fs::path png = dir / (name + ".quality.png");
            // The claim is tested first, so a refused picture is never written and the earlier one
            // stays as it was.
            const std::string error =
                !claim(png) ? path_text + ": the picture " + png.string() +
                                  " was already written for another image"
                            : images::write_png_grey(
                                  png,
                                  std::span<const std::uint8_t>(
                                      picture.pixels,
                                      static_cast<std::size_t>(picture.width) * picture.height),
                                  picture.width, picture.height);
            if (!error.empty()) {
                std::fprintf(stderr, "tavolaf nfiq: %s\n", error.c_str());
                ++failures;
            }
        }
    }
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}

}  // namespace

CommandRun define_nfiq(CLI::App& app) {
    describe(app, "nfiq IMAGE... [--size WxH] [--features] [--dump DIR] [--picture] [-o DIR]",
             "Grades each image with NFIQ 1.0 (at 500 ppi) and prints one tab-separated line per image:\n"
             "the path, the result code (0 graded, 1 empty image, 2 too few minutiae, negative: failed),\n"
             "the grade (1 best .. 5) and the confidence.",
             "Images are PNG, TIFF, BMP, PGM, WSQ, finger image records (.fir), or RAW with --size;\n"
             "NAME is the file name without its last extension. Unreadable files are reported and\n"
             "skipped.");
    // The parser writes into these fields only after this function has returned, so they can't be
    // locals. The returned function shares ownership and must be kept until parsing is over.
    auto options = std::make_shared<Options>();
    app.add_option("IMAGE", options->images, "the images to grade")->type_name("IMAGE");
    add_image_size_option(app, options->raw_size, "size of RAW images (8-bit grey, no header)");
    app.add_flag("--features", options->features, "also print the eleven features f1..f11");
    app.add_option("--dump", options->dump_dir,
                   "write NAME.dm .lcm .lfm .hcm .qm (block maps), .brw (binarised image,\n"
                   "ridge 0, valley 255) and .min .xyt (minutiae) into DIR")
        ->type_name("DIR");
    app.add_flag("--picture", options->picture, "write the quality-map picture as NAME.quality.png");
    app.add_option("-o", options->picture_dir, "folder for the pictures (default: beside each image)")
        ->type_name("DIR");
    // The app is captured by reference, so it must outlive the returned function.
    return [options, &app] {
        // The images are not marked as required above; their absence is caught here, after
        // parsing, and answered with the usage line.
        if (options->images.empty()) return usage_error(app, "bad arguments: no images; " + usage_line(app));
        return grade_images(*options);
    };
}

int run_nfiq(int argc, char** argv) { return run_command("nfiq", define_nfiq, argc, argv); }

}  // namespace tavolaf
