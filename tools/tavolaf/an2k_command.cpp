// tavolaf an2k: ANSI/NIST-ITL transactions (traditional encoding) made from image files,
// dumped as text, and their images written out as PNG.

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "image_input.h"
#include "image_output.h"
#include "interchange/interchange.h"
#include "nfiq/nfiq_grade.h"
#include "output_file.h"
#include "review/image_quality.h"
#include "session_files.h"
#include "wsq/wsq.h"

namespace tavolaf {
namespace {

namespace fs = std::filesystem;

// Used when the input reports no resolution of its own (ppi of 0 or less); the image is then
// graded, compressed and recorded at this value.
constexpr int kDefaultPpi = 500;
// Agency identifiers are short codes (an ORI is nine characters); a longer text is a mistake.
constexpr std::size_t kMaxAgency = 35;

// What the command line gave, filled while parsing and read by whichever action runs. The
// positional arguments arrive untyped in args: for make args[0] is OUT and the rest are images,
// for dump and images args[0] is the single FILE. Each run function checks the count itself before
// indexing.
struct Options {
    std::string action;
    std::vector<std::string> args;
    bool wsq = false;
    // Empty unless -o was typed, which is how make and dump notice it and refuse it, and how
    // images notices that it is absent.
    std::optional<std::string> output_dir;
    std::optional<std::pair<int, int>> raw_size;
    // The agency defaults are ordinary values, so they cannot show whether the user typed the
    // option; refuse_make_options asks the parser for that instead.
    std::string dai = "TEST";
    std::string ori = "TAVOLAF";
};

// POS:IMPRESSION:IMAGE; the image's path may itself hold colons.
struct ImageArgument {
    // 1..10 after a successful parse; 0 is only the unset state.
    int position = 0;
    bool rolled = false;
    fs::path image;
};

// Only the first two colons split the text, so 2:plain:a:b.png gives the image a:b.png. On failure
// the result is empty and why holds the reason, which run_make reports as a usage error; on
// success why is left untouched.
std::optional<ImageArgument> parse_image_argument(const std::string& text, std::string& why) {
    const std::size_t first = text.find(':');
    // A text with no colon passes npos on to second, so the single test below catches a missing
    // first colon as well as a missing second one. That test also refuses an empty image path, as
    // in 2:plain: with nothing after it.
    const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos || second + 1 == text.size()) {
        why = "'" + text + "' is not POS:IMPRESSION:IMAGE";
        return std::nullopt;
    }
    const std::string pos = text.substr(0, first), impression = text.substr(first + 1, second - first - 1);
    ImageArgument argument;
    const long p = interchange::parse_decimal(pos);
    // The length limit accepts the two-digit form 02 but refuses 002; the range then refuses 0 and
    // 11.
    if (pos.size() > 2 || p < 1 || p > 10) {
        why = "bad position '" + pos + "' in '" + text + "': POS needs 1..10";
        return std::nullopt;
    }
    if (impression != "plain" && impression != "rolled") {
        why = "bad impression '" + impression + "' in '" + text + "': IMPRESSION needs plain or rolled";
        return std::nullopt;
    }
    argument.position = static_cast<int>(p);
    argument.rolled = impression == "rolled";
    argument.image = text.substr(second + 1);
    return argument;
}

// Reduces the grading outcome to one number: a negative code means there is no grade and becomes
// 0. The same number goes into the record and into the table that make prints.
int nfiq_grade_of(const images::GreyImage& image, int ppi) {
    const review::QualityOutcome out = review::outcome_of(nfiq::grade(image.bytes.data(), image.width, image.height, ppi));
    return out.code >= 0 ? out.grade : 0;
}

// Prints the reason and returns exit code 1, so a caller can write return fail(...) for trouble
// with files; wrong arguments go through usage_error instead.
int fail(const std::string& message) {
    std::fprintf(stderr, "tavolaf an2k: %s\n", message.c_str());
    return 1;
}

// One image of the transaction: its pixels graded, and its bytes raw or WSQ. A WSQ file stays
// as it was compressed when --wsq is given (compressing it again would only lose more).
std::string image_of(const ImageArgument& argument, const Options& o, interchange::An2kImage& out, int& grade) {
    // The pixels are decoded even when a WSQ file will be stored as it is, because the record's
    // width, height and grade come from them.
    const InputImage input = read_input_image(argument.image, o.raw_size);
    if (!input.grey.ok()) return input.grey.error;
    out = {};
    out.position = argument.position;
    out.impression = argument.rolled ? interchange::kLiveScanRolled : interchange::kLiveScanPlain;
    out.width = input.grey.width;
    out.height = input.grey.height;
    out.ppi = input.ppi > 0 ? input.ppi : kDefaultPpi;
    grade = nfiq_grade_of(input.grey, out.ppi);
    out.nfiq = grade;
    // Uncompressed data is one byte per pixel, so a 300 x 280 image stores 84000 bytes.
    if (!o.wsq) {
        out.data = input.grey.bytes;
        return {};
    }
    out.compression = interchange::ImageCompression::Wsq;
    // A RAW file is bare pixels, so its first bytes say nothing about a format; it is not opened
    // here and goes on to the encoder.
    FileBytes file = is_raw_image(argument.image) ? FileBytes{} : read_whole_file(argument.image);
    if (looks_like_wsq(file.bytes)) {
        out.data = std::move(file.bytes);
        return {};
    }
    // Reached for every other input under --wsq. The encoder gets the same ppi as the record, so
    // the two agree, and its result lands directly in out.data.
    if (std::string e = encode_wsq(input.grey, out.ppi, wsq::kRateLow, out.data); !e.empty())
        return quoted(argument.image) + ": " + e;
    return {};
}

// Goes from cheap to final: every argument is parsed before an image is read, every image is
// prepared before the transaction is built, and the file is written last. Any failure therefore
// returns before OUT is touched, which is what the "nothing written" messages promise. Keep that
// order when adding steps.
int run_make(CLI::App& app, const Options& o) {
    if (o.args.size() < 2)
        return usage_error(app, "bad arguments: an2k make needs OUT and at least one POS:IMPRESSION:IMAGE");
    if (o.output_dir) return usage_error(app, "bad options: -o belongs to an2k images, not make");
    const fs::path out_path = o.args[0];
    std::vector<ImageArgument> arguments;
    for (std::size_t i = 1; i < o.args.size(); ++i) {
        std::string why;
        const std::optional<ImageArgument> argument = parse_image_argument(o.args[i], why);
        if (!argument) return usage_error(app, "bad arguments: " + why);
        arguments.push_back(*argument);
    }
    // arguments, images and grades share one index. Both vectors are sized up front so that
    // image_of can fill its slots in place, and the records follow the order of the command line.
    std::vector<interchange::An2kImage> images(arguments.size());
    std::vector<int> grades(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i)
        if (const std::string e = image_of(arguments[i], o, images[i], grades[i]); !e.empty())
            return fail(e + " (nothing written)");

    interchange::TransactionHeader header;
    header.destination_agency = o.dai;
    header.originating_agency = o.ori;
    interchange::set_creation_time(header, std::time(nullptr));
    std::vector<std::uint8_t> bytes;
    const interchange::Result r =
        interchange::write_image_transaction(header, images, interchange::ImageRecordKind::Type14, bytes);
    if (!r.ok()) return fail(out_path.string() + ": " + r.message + " (nothing written)");
    if (const std::string e = write_file_atomically(out_path, bytes); !e.empty()) return fail(e);
    // The table is printed only after the file has been written, so a line on standard output
    // means that image is in OUT.
    for (std::size_t i = 0; i < arguments.size(); ++i)
        std::printf("%s\t%d\t%s\t%d\t%d\t%d\t%zu\n", arguments[i].image.string().c_str(), arguments[i].position,
                    arguments[i].rolled ? "rolled" : "plain", images[i].width, images[i].height, grades[i],
                    images[i].data.size());
    return 0;
}

// Reads a transaction; prints its warnings. An empty string, or why it cannot be read.
std::string read_file_transaction(const fs::path& path, interchange::An2kTransaction& t) {
    const FileBytes file = read_whole_file(path);
    if (!file.error.empty()) return file.error;
    // A failed read and a list of issues are separate: a readable transaction can still carry
    // issues. Those not marked as errors go to standard error, which keeps them out of the dump or
    // table on standard output.
    const interchange::An2kReadResult r = interchange::read_transaction(file.bytes, t);
    if (!r.ok()) return quoted(path) + ": " + r.message;
    for (const interchange::An2kIssue& issue : r.issues)
        if (!issue.error) std::fprintf(stderr, "tavolaf an2k: %s: warning: %s\n", path.string().c_str(), issue.message.c_str());
    return {};
}

// The options of make, given to dump or images: named rather than ignored.
std::optional<int> refuse_make_options(CLI::App& app, const char* action) {
    // Asks whether the option was typed, so --dai TEST is refused even though it equals the
    // default. A returned value is the exit code to leave with; an empty one means carry on.
    for (const char* name : {"--wsq", "--dai", "--ori", "--size"})
        if (app.count(name) > 0)
            return usage_error(app, std::string("bad options: ") + name + " belongs to an2k make, not " + action);
    return std::nullopt;
}

// All the option checks come before the file is opened, so a wrong option on a damaged file is
// reported as a usage error, not as a read failure.
int run_dump(CLI::App& app, const Options& o) {
    if (o.args.size() != 1) return usage_error(app, "bad arguments: an2k dump needs one FILE");
    if (const std::optional<int> stop = refuse_make_options(app, "dump")) return *stop;
    if (o.output_dir) return usage_error(app, "bad options: -o belongs to an2k images, not dump");
    interchange::An2kTransaction t;
    if (const std::string e = read_file_transaction(o.args[0], t); !e.empty()) return fail(e);
    // The text holds values taken from the file, which may contain percent signs, so it must not
    // be used as a printf format.
    std::fputs(interchange::dump_transaction(t).c_str(), stdout);
    return 0;
}

// Reads the transaction before making the folder, so an unreadable file creates nothing. After
// that each record stands alone: one that cannot be decoded or written is reported and the others
// are still written, with exit code 1 at the end.
int run_images(CLI::App& app, const Options& o) {
    if (o.args.size() != 1) return usage_error(app, "bad arguments: an2k images needs one FILE");
    if (!o.output_dir) return usage_error(app, "bad arguments: an2k images needs -o DIR");
    if (const std::optional<int> stop = refuse_make_options(app, "images")) return *stop;
    interchange::An2kTransaction t;
    if (const std::string e = read_file_transaction(o.args[0], t); !e.empty()) return fail(e);
    const fs::path dir = *o.output_dir;
    std::error_code ec;
    // A folder that already exists is no error here, and the error_code form reports failure
    // through ec instead of throwing.
    fs::create_directories(dir, ec);
    if (ec) return fail("cannot make folder " + quoted(dir) + ": " + ec.message());
    std::map<std::string, int> seen;
    bool all_ok = true;
    for (const interchange::An2kImageInfo& info : interchange::image_records(t)) {
        const std::string stem = record_file_stem(info);
        // A new stem starts at 0 and becomes 1, which adds no suffix; the second 02_plain becomes
        // 02_plain_2. The count rises before decoding, so a record that fails still uses up its
        // number and later names stay tied to record order.
        const int n = ++seen[stem];
        const fs::path file = dir / (stem + (n > 1 ? "_" + std::to_string(n) : std::string()) + ".png");
        const images::GreyImage image = decode_record_image(info);
        // Decoding and writing failures meet in one string, empty on success. record_index counts
        // from 0, while messages and the table count from 1.
        std::string e = image.ok() ? images::write_png_grey(file, image.bytes, image.width, image.height)
                                   : "record " + std::to_string(info.record_index + 1) + ": " + image.error;
        if (!e.empty()) {
            all_ok = false;
            std::fprintf(stderr, "tavolaf an2k: %s: %s\n", o.args[0].c_str(), e.c_str());
            continue;
        }
        // A record that lists no finger position prints 0 in that column; if it lists several,
        // only the first is shown.
        std::printf("%s\t%zu\t%d\t%d\t%d\t%d\t%s\t%d\n", file.string().c_str(), info.record_index + 1, info.type,
                    info.positions.empty() ? 0 : info.positions[0], image.width, image.height,
                    info.compression.c_str(), info.nfiq);
    }
    return all_ok ? 0 : 1;
}

}  // namespace

// Only declares the options and returns the action to run once parsing has filled them in. The
// Options live in a shared_ptr because the parser writes into them and the returned callable reads
// them after this function has ended. app is captured by reference, so it must outlive that
// callable.
CommandRun define_an2k(CLI::App& app) {
    describe(app,
             "an2k make OUT [--wsq] [--dai ID] [--ori ID] [--size WxH] POS:IMPRESSION:IMAGE...\n"
             "an2k dump FILE\n"
             "an2k images FILE -o DIR",
             "ANSI/NIST-ITL 1-2011 transactions in the traditional encoding (version 0500).\n\n"
             "make writes OUT: a Type-1 record, a Type-2 record and one Type-14 record per\n"
             "image, in the order given. POS is the standard finger position 1..10 (1 right\n"
             "thumb .. 5 right little, 6 left thumb .. 10 left little), IMPRESSION plain or\n"
             "rolled (live-scan), IMAGE any image tavolaf reads (RAW with --size). Each\n"
             "image's NFIQ grade goes into its quality field; the image is stored\n"
             "uncompressed, or with --wsq as WSQ at 0.75 bits per pixel (a WSQ file as it\n"
             "is). An image that cannot be read writes nothing.\n\n"
             "dump prints every record and field as text. images writes each Type-14 and\n"
             "Type-4 record's image, decoded, into DIR as POS_IMPRESSION.png (02_plain.png,\n"
             "07_rolled.png; a further image of the same finger and impression gets _2,\n"
             "_3...).",
             "output: make, one line per image, tab-separated: image, position, impression,\n"
             "width, height, NFIQ grade (0 when none), bytes of image data. dump, one line\n"
             "per record and per field: tag, name, value (subfields joined by \" RS \", items\n"
             "by \" US \", data by its size). images, one line per image written: file,\n"
             "record number, record type, position, width, height, compression, NFIQ grade.\n"
             "Exit code 0 when everything was done, 1 when a file could not be read or\n"
             "written, 2 for bad options or arguments.");
    auto o = std::make_shared<Options>();
    accept_one_of(app.add_option("ACTION", o->action, "make, dump or images"), {"make", "dump", "images"});
    app.add_option("ARG", o->args, "make: OUT and POS:IMPRESSION:IMAGE...; dump, images: FILE")->type_name("ARG");
    app.add_flag("--wsq", o->wsq, "make: store the images WSQ-compressed at 0.75 bits per pixel");
    // The range 0x20..0x7E keeps out control characters, among them the FS, GS, RS and US
    // separators (0x1C to 0x1F) that divide records, fields and items in the traditional encoding.
    // An identifier holding one would break the record apart.
    const auto agency = [](const std::string& text) {
        if (text.empty() || text.size() > kMaxAgency) return false;
        for (const unsigned char c : text)
            if (c < 0x20 || c > 0x7E) return false;
        return true;
    };
    const std::string agency_text = "1.." + std::to_string(kMaxAgency) + " printable ASCII characters";
    accept(app.add_option("--dai", o->dai, "make: destination agency identifier (default TEST)")->type_name("ID"),
           agency_text, agency);
    accept(app.add_option("--ori", o->ori, "make: originating agency identifier (default TAVOLAF)")->type_name("ID"),
           agency_text, agency);
    add_image_size_option(app, o->raw_size, "make: width and height of RAW images (8-bit, no header)");
    // A callback that assigns only when the option is given, so output_dir stays empty otherwise
    // and each action can tell the difference.
    app.add_option_function<std::string>(
           "-o,--output", [o](const std::string& dir) { o->output_dir = dir; }, "images: the folder to write into")
        ->type_name("DIR");
    return [o, &app]() -> int {
        if (o->action == "make") return run_make(app, *o);
        if (o->action == "dump") return run_dump(app, *o);
        if (o->action == "images") return run_images(app, *o);
        // Reached when no ACTION was given at all, since the option itself accepts only the three
        // names.
        return usage_error(app, "bad arguments: needs make, dump or images; " + usage_line(app));
    };
}

}  // namespace tavolaf
