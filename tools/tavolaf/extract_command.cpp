// tavolaf extract: grey image files in, one 400-byte template record per image out, with a
// tab-separated result line per image on stdout. Each image is extracted at its own size; a
// file that cannot be read or written is reported on stderr and the others go on.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "extract/extractor_session.h"
#include "image_input.h"
#include "images/grey_image_io.h"
#include "interchange/finger_codes.h"
#include "interchange/minutiae_record.h"
#include "interchange/template_minutiae.h"
#include "output_file.h"
#include "template/finger_template.h"

namespace tavolaf {
namespace {

namespace fs = std::filesystem;

constexpr int kResolution = 500;  // accepted by the extractor, not used
// Goes into the iso and ansi records when the image file gives no resolution. It has no effect on
// the extraction.
constexpr int kDefaultPpi = 500;
// Replaces the image's last extension, so 101_3.png gives 101_3.overlay.png.
constexpr const char* kOverlayExtension = ".overlay.png";

struct Options {
    std::vector<fs::path> images;
    // Empty means that each output goes next to its image.
    std::optional<fs::path> output_dir;
    std::optional<std::pair<int, int>> raw_size;
    bool overlay = false;
    // The parser admits only these three values, so the code below can take anything that is
    // neither tpl nor iso to be ansi.
    std::string format = "tpl";  // tpl, iso or ansi: also the extension written
};

// --- Overlay drawing -----------------------------------------------------------------------
struct Rgb {
    std::uint8_t r, g, b;
};
constexpr Rgb kEndingColour{230, 30, 30};
constexpr Rgb kBifurcationColour{30, 90, 255};
constexpr Rgb kCoreColour{230, 0, 230};
constexpr int kMarkRadius = 4;
constexpr int kDirectionLength = 14;
constexpr int kCoreArm = 10;

// A colour copy of the grey image to draw marks on, stored row by row with three bytes per pixel.
// All drawing ends in dot, which drops points outside the image, so callers may place marks across
// the edge.
class Canvas {
public:
    explicit Canvas(const images::GreyImage& grey)
        : width_(grey.width), height_(grey.height), rgb_(grey.bytes.size() * 3) {
        for (std::size_t i = 0; i < grey.bytes.size(); ++i)
            rgb_[3 * i] = rgb_[3 * i + 1] = rgb_[3 * i + 2] = grey.bytes[i];
    }
    void dot(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        // With a width of 600, the pixel x = 10, y = 2 starts at byte 3 x (2 x 600 + 10) = 3630.
        // The cast makes the product in std::size_t rather than int.
        std::uint8_t* p = &rgb_[3 * (static_cast<std::size_t>(y) * width_ + x)];
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
    void line(double x0, double y0, double x1, double y1, Rgb c) {
        // One step more than the longer axis needs, so neighbouring points are less than a pixel
        // apart and leave no gap. From (0,0) to (14,0) there are 15 steps and 16 points. The extra
        // step also keeps the division below from being by zero when both ends are the same.
        const int steps = static_cast<int>(std::ceil(std::max(std::abs(x1 - x0), std::abs(y1 - y0)))) + 1;
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            dot(static_cast<int>(std::lround(x0 + t * (x1 - x0))), static_cast<int>(std::lround(y0 + t * (y1 - y0))), c);
        }
    }
    // r is the distance from the centre to each side, so r = 4 draws an outline 9 pixels wide.
    void square(int x, int y, int r, Rgb c) {
        line(x - r, y - r, x + r, y - r, c);
        line(x + r, y - r, x + r, y + r, c);
        line(x + r, y + r, x - r, y + r, c);
        line(x - r, y + r, x - r, y - r, c);
    }
    const std::vector<std::uint8_t>& rgb() const { return rgb_; }

private:
    int width_, height_;
    std::vector<std::uint8_t> rgb_;
};

// Returns the image writer's message, which is empty on success. The marks are drawn from the
// finished record and not from the extractor's own data, so the picture shows what the template
// really holds.
std::string write_overlay(const fs::path& path, const images::GreyImage& grey, const std::uint8_t* record,
                          const extract::CorePoint& core) {
    Canvas canvas(grey);
    // The record stores minutiae relative to this centre; adding it gives image pixels again.
    const int cx = tmpl::centre_x(record), cy = tmpl::centre_y(record);
    // The count comes from the record itself. Limiting it to the capacity keeps the loop within
    // the entries a standard record has room for.
    const int n = std::min(tmpl::minutiae_count(record), tmpl::kStandardCapacity);
    for (int i = 0; i < n; ++i) {
        // Drawn where the record puts them (the record limits each axis to 255 from the centre).
        const tmpl::Minutia m = tmpl::unpack_entry(record + tmpl::entry_offset(tmpl::Layout::Standard, i));
        const int x = cx + m.x, y = cy + m.y;
        const Rgb colour = m.ridge_ending ? kEndingColour : kBifurcationColour;
        // A full turn is 128 steps, so direction 32 gives pi / 2. Its sine is 1, and the line
        // points down in the picture.
        const double angle = m.direction * 2.0 * std::numbers::pi / 128.0;  // y grows downwards
        canvas.square(x, y, kMarkRadius, colour);
        canvas.line(x, y, x + kDirectionLength * std::cos(angle), y + kDirectionLength * std::sin(angle), colour);
    }
    // Drawn last, so that it lies over the minutiae. The core is already in image pixels and does
    // not need the centre added.
    if (core.found()) {
        // Three pixels wide, so that it stands out from the minutiae; the long arm shows the
        // core direction (1.5-degree steps).
        const double angle = core.direction * 1.5 * std::numbers::pi / 180.0;
        for (int w = -1; w <= 1; ++w) {
            canvas.line(core.x - kCoreArm, core.y + w, core.x + kCoreArm, core.y + w, kCoreColour);
            canvas.line(core.x + w, core.y - kCoreArm, core.x + w, core.y + kCoreArm, kCoreColour);
            canvas.line(core.x + w, core.y, core.x + w + 2 * kCoreArm * std::cos(angle),
                        core.y + 2 * kCoreArm * std::sin(angle), kCoreColour);
        }
    }
    return images::write_png_rgb(path, canvas.rgb(), grey.width, grey.height);
}

// --- One image -------------------------------------------------------------------------------
fs::path output_path(const fs::path& image, const std::optional<fs::path>& dir, const char* extension) {
    // With a directory only the file name is kept, so a/1.png and b/1.png would both become
    // DIR/1.tpl. extract_one refuses the second by means of its set of written paths.
    fs::path out = dir ? *dir / image.filename() : image;
    out.replace_extension(extension);
    return out;
}

// An output that does not exist yet cannot be the image. equivalent compares the files on disk and
// not their names, so it also recognises the image through a link or another spelling of the path.
bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

// Returns true when the image was extracted and everything asked for was written.
bool extract_one(const fs::path& path, const Options& o, std::set<fs::path>& written) {
    // Goes from the cheap checks to the lasting effects: read, check the output names, extract,
    // write the template, write the overlay, print the result line. A failure before the template
    // is written leaves no output for this image.
    const std::string name = path.string();
    const InputImage input = read_input_image(path, o.raw_size);
    const images::GreyImage& grey = input.grey;
    if (!grey.ok()) {
        std::fprintf(stderr, "tavolaf extract: %s\n", grey.error.c_str());
        return false;
    }

    const std::string extension = "." + o.format;
    const fs::path template_path = output_path(path, o.output_dir, extension.c_str());
    const fs::path overlay_path = output_path(path, o.output_dir, kOverlayExtension);
    // Both names are checked before either file is written, so a clash over the overlay does not
    // leave a template behind. Without --overlay that name does not matter and is passed over.
    for (const fs::path& out : {template_path, overlay_path}) {
        if (out == overlay_path && !o.overlay) continue;
        if (same_file(path, out)) {
            std::fprintf(stderr, "tavolaf extract: %s: the output %s would overwrite the image\n",
                         name.c_str(), out.string().c_str());
            return false;
        }
        // The paths are made absolute and normal so that x.tpl and ./x.tpl count as the same. The
        // set holds only what this run wrote, so a file left by an earlier run is not refused.
        if (written.count(fs::absolute(out).lexically_normal())) {
            std::fprintf(stderr, "tavolaf extract: %s: %s was already written for another image\n",
                         name.c_str(), out.string().c_str());
            return false;
        }
    }

    // A new session for every image, since each may have a different size and state must not pass
    // from one to the next.
    extract::ExtractorSession session;
    if (const int rc = session.Init(grey.width, grey.height, kResolution, tmpl::kStandardSize); rc != 0) {
        std::fprintf(stderr, "tavolaf extract: %s: the extractor refused %d x %d (code %d)\n", name.c_str(),
                     grey.width, grey.height, rc);
        return false;
    }
    tmpl::FingerTemplate record{};
    std::int32_t length = 0;
    const int rc = session.Extract(grey.bytes, record, length, 0);
    // Read before Shutdown, because the core belongs to the session and not to the template.
    const extract::CorePoint core = session.core();
    session.Shutdown();
    // A ridge period out of range still gives a complete template, so that code goes on like
    // success. Any other code ends here.
    if (rc != extract::kExtractOk && rc != extract::kExtractPeriodOutOfRange) {
        // The dashes keep the line at five columns, so a reader of the table finds the code in the
        // same place for failed images.
        std::printf("%s\t%d\t-\t-\t-\n", name.c_str(), rc);
        std::fprintf(stderr, "tavolaf extract: %s: extraction failed (code %d)\n", name.c_str(), rc);
        return false;
    }

    // Made only after an extraction has succeeded, so a run in which every image fails leaves no
    // new directory. A directory that already exists is no error.
    if (o.output_dir) {
        std::error_code ec;
        fs::create_directories(*o.output_dir, ec);
        if (ec) {
            std::fprintf(stderr, "tavolaf extract: cannot create %s: %s\n", o.output_dir->string().c_str(),
                         ec.message().c_str());
            return false;
        }
    }
    // The tpl format writes the whole fixed-size record, whatever its used length. The other
    // formats hand this same buffer to their record writer below.
    std::vector<std::uint8_t> bytes(record.begin(), record.end());
    if (o.format != "tpl") {
        // The standard records: one view of an unknown finger, plain impression, not graded.
        interchange::TemplateSource source;
        source.width = grey.width;
        source.height = grey.height;
        // 0 or less means that the file gave no resolution.
        source.ppi = input.ppi > 0 ? input.ppi : kDefaultPpi;
        source.impression = interchange::kLiveScanPlain;
        interchange::MinutiaeRecord minutiae;
        interchange::Result r = interchange::minutiae_record_from_template(
            record, source,
            o.format == "iso" ? interchange::MinutiaeFormat::Iso19794_2_2005 : interchange::MinutiaeFormat::Ansi378_2004,
            minutiae);
        // Runs only if the conversion succeeded, so the single check that follows reports
        // whichever of the two steps failed.
        if (r.ok()) r = interchange::write_minutiae_record(minutiae, bytes);
        if (!r.ok()) {
            std::fprintf(stderr, "tavolaf extract: %s: %s\n", name.c_str(), r.message.c_str());
            return false;
        }
    }
    // An empty string means success. On failure the overlay is not attempted and no result line is
    // printed.
    if (const std::string e = write_file_atomically(template_path, bytes); !e.empty()) {
        std::fprintf(stderr, "tavolaf extract: %s: %s\n", name.c_str(), e.c_str());
        return false;
    }
    // Noted only after a successful write, so a name whose write failed stays free for a later
    // image.
    written.insert(fs::absolute(template_path).lexically_normal());
    bool ok = true;
    if (o.overlay) {
        if (const std::string e = write_overlay(overlay_path, grey, record.data(), core); !e.empty()) {
            std::fprintf(stderr, "tavolaf extract: %s: %s\n", name.c_str(), e.c_str());
            // The template is already in place and stays. The result line is still printed, but
            // the image counts as failed in the exit code.
            ok = false;
        } else {
            written.insert(fs::absolute(overlay_path).lexically_normal());
        }
    }

    // Two ints and a comma take at most 11 + 1 + 11 characters and a terminator, 24 bytes in all,
    // so 32 is enough.
    char core_text[32] = "-";
    if (core.found()) std::snprintf(core_text, sizeof core_text, "%d,%d", core.x, core.y);
    std::printf("%s\t%d\t%d\t%s\t%d\n", name.c_str(), rc, tmpl::minutiae_count(record.data()), core_text, length);
    return ok;
}

}  // namespace

// Declares the options and returns the closure that goes through the images after parsing.
CommandRun define_extract(CLI::App& app) {
    describe(app, "extract IMAGE... [-o DIR] [--size WxH] [--format tpl|iso|ansi] [--overlay]",
             "Extracts a fingerprint template from each image (PNG, BMP, PGM, TIFF, WSQ,\n"
             "finger image record, or RAW with --size) at the image's own size and writes it\n"
             "as --format gives, named as the image with its last extension replaced by the\n"
             "format's (101_1.600.raw gives 101_1.600.tpl), next to the image or into DIR:\n"
             "  tpl   the station's 400-byte template record\n"
             "  iso   an ISO/IEC 19794-2:2005 finger minutiae record (.iso)\n"
             "  ansi  an ANSI INCITS 378-2004 finger minutiae record (.ansi)\n"
             "The minutiae records hold one view: finger position unknown, plain impression,\n"
             "finger quality 0, minutia quality 0 (not given), the image's size and\n"
             "resolution (500 ppi unless the file gives one).",
             "output: one line per extracted image, tab-separated: path, result code (0, or\n"
             "107 for a ridge period out of range, the template is complete), minutiae\n"
             "count, core position x,y in image pixels or -, used length in bytes.\n"
             "Exit code 0 when every image was extracted and written, 1 otherwise, 2 for\n"
             "bad options.");
    // Shared because CLI11 writes into the fields after this function has returned, and the
    // closure reads them later still.
    auto options = std::make_shared<Options>();
    app.add_option("IMAGE", options->images, "the images to extract")->type_name("IMAGE");
    app.add_option_function<std::string>(
           "-o,--output", [options](const std::string& dir) { options->output_dir = dir; },
           "write the templates (and overlays) into DIR")
        ->type_name("DIR");
    add_image_size_option(app, options->raw_size, "width and height of RAW images (8-bit, no header)");
    accept_one_of(app.add_option("--format", options->format, "the record to write (default tpl)"),
                  {"tpl", "iso", "ansi"});
    app.add_flag("--overlay", options->overlay,
                 "also write IMAGE.overlay.png: the image with the minutiae\n"
                 "(red: ridge endings, blue: bifurcations; a line shows the\n"
                 "direction) and the core (magenta cross)");
    return [options, &app] {
        if (options->images.empty()) return usage_error(app, "bad arguments: no images; " + usage_line(app));
        // One set for the whole run, so that an image is checked against the outputs of all the
        // images before it.
        std::set<fs::path> written;
        bool all_ok = true;
        for (const fs::path& image : options->images) {
            // extract_one stands left of && so that it is called for every image, even after one
            // has failed.
            all_ok = extract_one(image, *options, written) && all_ok;
            // Sends each result line out before the next image starts, so that a program reading
            // the output can follow along and the lines keep their place among the messages on
            // stderr.
            std::fflush(stdout);
        }
        return all_ok ? 0 : 1;
    };
}

}  // namespace tavolaf
