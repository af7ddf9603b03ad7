// tavolaf convert: one image file into another format, chosen by the output's extension. The
// pixels go across unchanged except through WSQ, which is lossy at the chosen bit rate.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "commands.h"
#include "image_input.h"
#include "image_output.h"
#include "wsq/wsq.h"

namespace tavolaf {
namespace {

namespace fs = std::filesystem;

constexpr int kDefaultPpi = 500;
constexpr int kMaxPpi = 9999;
constexpr double kMaxRate = 8.0;

// A bit rate: a plain decimal number above 0 and at most 8.
std::optional<double> parse_rate(const std::string& text) {
    // Only digits and points get through, which keeps out other forms strtod would read: signs,
    // exponents, hex, "nan", "inf" and leading spaces.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double rate = std::strtod(text.c_str(), &end);
    // "1.2.3" passes the filter above, but strtod stops at the second point, and "." converts
    // nothing, so both fail on end. A digit string too long for a double becomes infinity and
    // fails isfinite.
    if (end != text.c_str() + text.size() || !std::isfinite(rate) || rate <= 0 || rate > kMaxRate)
        return std::nullopt;
    return rate;
}

struct Options {
    std::string in, out;
    // Empty means --rate was not given, which is not the same as the default rate: it decides
    // whether a .fir output is compressed.
    std::optional<double> rate;
    std::optional<std::pair<int, int>> raw_size;
    std::optional<int> ppi;
};

}  // namespace

CommandRun define_convert(CLI::App& app) {
    describe(app, "convert IN OUT [--rate R] [--size WxH] [--ppi N]",
             "Converts an image file into the format OUT's extension names: .wsq (WSQ at\n"
             "--rate bits per pixel, 0.75 by default), .png, .bmp (24-bit), .pgm (P5),\n"
             ".tif (uncompressed), .raw (8-bit, no header) or .fir (an ISO/IEC 19794-4:2005\n"
             "finger image record of one finger of unknown position, plain impression; the\n"
             "image uncompressed, or WSQ-compressed when --rate is given).\n\n"
             "IN is read as PNG, BMP, PGM, TIFF, WSQ or finger image record by its content\n"
             "(the record's first image), or as RAW by its .raw extension with --size.\n"
             "The resolution written (WSQ comment, TIFF, .fir) is --ppi, else the one IN\n"
             "gives, else 500.",
             "output: one line, tab-separated: IN, OUT, width, height, bytes written.\n"
             "Exit code 0 when OUT was written, 1 when IN could not be read or OUT not\n"
             "written (an earlier OUT is left as it was), 2 for bad options.");
    // Shared ownership, because the option callbacks and the returned closure use these values
    // after define_convert has returned.
    auto o = std::make_shared<Options>();
    app.add_option("IN", o->in, "the image to read")->type_name("IN");
    app.add_option("OUT", o->out, "the file to write")->type_name("OUT");
    // parse_rate is both the check and the conversion, so text that passes the check is sure to
    // give a rate.
    accept(app.add_option_function<std::string>(
               "--rate", [o](const std::string& text) { o->rate = parse_rate(text); },
               "WSQ bit rate in bits per pixel: 0.75 (about 15:1) or 2.25\n"
               "(about 5:1) in practice, at most 8")
               ->type_name("R"),
           "a number above 0 and at most 8", [](const std::string& text) { return parse_rate(text).has_value(); });
    add_image_size_option(app, o->raw_size, "width and height of a RAW input (8-bit, no header)");
    accept_integer(app.add_option_function<int>(
                          "--ppi", [o](int ppi) { o->ppi = ppi; }, "resolution to write, pixels per inch")
                       ->type_name("N"),
                   1, kMaxPpi);
    // app is held by reference and must outlive this closure; run_command keeps it alive until the
    // closure returns.
    return [o, &app]() -> int {
        // IN and OUT are not marked as required, so a missing one shows up here as an empty string
        // and gets the usage line in its message.
        if (o->in.empty() || o->out.empty())
            return usage_error(app, "bad arguments: needs IN and OUT; " + usage_line(app));
        const fs::path in = o->in, out = o->out;
        // The output format and its fit with --rate are settled before the input is read, so these
        // mistakes end with exit code 2 and touch no file.
        const std::optional<ImageFormat> format = image_format_of(out);
        if (!format)
            return usage_error(app, "bad arguments: cannot tell the format of '" + out.string() +
                                        "': OUT needs " + image_extensions_text());
        // Having given --rate is enough: "--rate 0.75" with a .png output is refused although it
        // names the default.
        if (o->rate && *format != ImageFormat::Wsq && *format != ImageFormat::Fir)
            return usage_error(app, "bad options: --rate applies to .wsq and .fir outputs only");

        const InputImage input = read_input_image(in, o->raw_size);
        if (!input.grey.ok()) {
            std::fprintf(stderr, "tavolaf convert: %s\n", input.grey.error.c_str());
            return 1;
        }
        ImageOutput output;
        // An input resolution of 0 or less counts as not given. A 1000 ppi record converted
        // without --ppi is written at 1000, an image without a resolution at 500.
        output.ppi = o->ppi ? *o->ppi : input.ppi > 0 ? input.ppi : kDefaultPpi;
        // The rate is filled in even when it goes unused; for .fir it is fir_wsq that chooses
        // between WSQ and plain pixels.
        output.wsq_rate = o->rate.value_or(wsq::kRateLow);
        output.fir_wsq = o->rate.has_value();
        // write_image returns its error as text, and an empty string means the file was written.
        if (const std::string e = write_image(out, *format, input.grey, output); !e.empty()) {
            std::fprintf(stderr, "tavolaf convert: %s\n", e.c_str());
            return 1;
        }
        std::error_code ec;
        // The error_code overload does not throw. If the size cannot be read, the line shows 0
        // bytes and the exit code is still 0, since the image has been written.
        const auto size = fs::file_size(out, ec);
        std::printf("%s\t%s\t%d\t%d\t%llu\n", in.string().c_str(), out.string().c_str(), input.grey.width,
                    input.grey.height, ec ? 0ull : static_cast<unsigned long long>(size));
        return 0;
    };
}

}  // namespace tavolaf
