// Runs the built tavolaf binary on temporary image files and checks what it writes and prints.

#include <gtest/gtest.h>

#include "tools/tavolaf/testing/command_test.h"
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "extract/extractor_session.h"
#include "images/grey_image_io.h"
#include "images/image_files.h"
#include "interchange/minutiae_record.h"
#include "interchange/template_minutiae.h"
#include "template/finger_template.h"

namespace {

namespace fs = std::filesystem;
using tavolaf::testing::CommandRun;
using tavolaf::testing::read_file;
// A second name for the shared file reader, used below wherever a whole file is loaded as one
// string, binary templates and PNGs included.
const auto& read_text = read_file;

// Splits captured output at newlines. The newline that ends the text adds no entry and empty text
// gives an empty list, so size() counts printed lines; a blank line in between still counts as
// one.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Splits at each tab and keeps empty fields, so n tabs always give n + 1 fields: "a\t\tb" yields
// "a", "" and "b", and an empty line yields one empty field.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        out.push_back(line.substr(start, tab - start));
    out.push_back(line.substr(start));
    return out;
}

// Fixture that makes input images in the temporary directory dir_, runs the extract subcommand on
// them and compares each printed line with the template file it describes. The pixels are
// computed, so these helpers need no real fingerprint data.
class ExtractCommand : public tavolaf::testing::CommandTest {
protected:
    CommandRun run(const std::vector<std::string>& args) { return run_tavolaf("extract", args); }

    // Concentric ridges of period 8.4 pixels in a disc on white: a print-like pattern.
    static std::vector<std::uint8_t> rings(int w, int h) {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h, 255);
        // The shorter side sets the disc, which leaves a white margin all round: 300 x 280 gives a
        // radius of 126 inside a half height of 140.
        const double r_max = 0.45 * std::min(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double r = std::hypot(x - w / 2.0, y - h / 2.0);
                // The cosine swings between 28 and 228, so the cast to a byte never wraps. The
                // centre is light at 228, the first dark ring of 28 lies 4.2 pixels out, and the
                // ridges stay distinct from the background of 255.
                if (r < r_max) px[y * w + x] = static_cast<std::uint8_t>(128 + 100 * std::cos(2 * std::numbers::pi * r / 8.4));
            }
        return px;
    }

    fs::path write_pgm(const std::string& name, int w, int h) {
        const fs::path p = dir_ / name;
        // The image writers return an error text that is empty on success. EXPECT is used because
        // ASSERT returns without a value and would not compile in a function that returns a path.
        EXPECT_EQ(images::write_pgm(p, rings(w, h), w, h), "");
        return p;
    }
    fs::path write_raw(const std::string& name, int w, int h) {
        const fs::path p = dir_ / name;
        EXPECT_EQ(images::write_raw(p, rings(w, h), w, h), "");
        return p;
    }
    fs::path write_bytes(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the command opens it.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    // Checks one result line against the template written for it.
    static void expect_line_matches_template(const std::string& line, const fs::path& image,
                                             const fs::path& tpl, int width, int height) {
        const std::vector<std::string> f = fields(line);
        // The fields are image path, result code, minutiae count, core as "x,y" or "-", and used
        // length. The size check guards the indexing below; a failed ASSERT leaves only this
        // helper, and the calling test carries on.
        ASSERT_EQ(f.size(), 5u) << line;
        EXPECT_EQ(f[0], image.string());
        EXPECT_TRUE(f[1] == "0" || f[1] == "107") << line;
        ASSERT_TRUE(fs::exists(tpl)) << tpl;
        // The length is settled before the accessors below read from the raw pointer, so a
        // truncated file fails here and is not read past its end.
        ASSERT_EQ(fs::file_size(tpl), 400u);
        const std::string rec = read_text(tpl);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(rec.data());
        EXPECT_EQ(f[2], std::to_string(tmpl::minutiae_count(bytes)));
        EXPECT_EQ(f[4], std::to_string(tmpl::used_length(tmpl::minutiae_count(bytes))));
        EXPECT_TRUE(f[3] == "-" || f[3].find(',') != std::string::npos) << line;
        // Integer halves of the image size: the 241 x 199 image must store 120 and 99.
        EXPECT_EQ(tmpl::centre_x(bytes), width / 2);
        EXPECT_EQ(tmpl::centre_y(bytes), height / 2);
        EXPECT_EQ(tmpl::capacity_byte(bytes), 80);
    }

};

// Mixes three readable images with two failing ones in a single run. Results keep the order of the
// arguments with the failures left out, so the third line belongs to the fifth image.
TEST_F(ExtractCommand, GoodImagesAreWrittenAndBadOnesReportedWhileTheRestGoOn) {
    const fs::path pgm = write_pgm("small.pgm", 300, 280);  // not 600 x 600: extracted as it is
    const fs::path missing = dir_ / "missing.png";
    const fs::path garbage = write_bytes("garbage.png", "this is not an image at all");
    // Only the last extension gives way to .tpl, so the expected name keeps its inner dot:
    // 101_1.600.tpl.
    const fs::path raw = write_raw("101_1.600.raw", 600, 600);
    const fs::path bmp = dir_ / "odd.bmp";
    {
        // Odd sides exercise row padding: 241 pixels of 24 bits take 723 bytes, which BMP fills up
        // to 724.
        const std::vector<std::uint8_t> px = rings(241, 199);
        ASSERT_TRUE(images::WriteBmp24(bmp.string(), px.data(), 241, 199).ok);
    }
    // --size stands between two images on purpose: options may be mixed with positionals, and the
    // size applies to the RAW file only, so the BMP must still come out as 241 x 199.
    const CommandRun r = run({pgm.string(), missing.string(), garbage.string(), raw.string(), "--size", "600x600",
                       bmp.string()});
    EXPECT_EQ(r.exit_code, 1) << "a failed file must make the exit code non-zero";
    const std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.out;
    expect_line_matches_template(out[0], pgm, dir_ / "small.tpl", 300, 280);
    expect_line_matches_template(out[1], raw, dir_ / "101_1.600.tpl", 600, 600);
    expect_line_matches_template(out[2], bmp, dir_ / "odd.tpl", 241, 199);
    const std::vector<std::string> err = lines(r.err);
    ASSERT_EQ(err.size(), 2u) << r.err;
    EXPECT_NE(err[0].find("missing.png"), std::string::npos) << err[0];
    EXPECT_NE(err[1].find("garbage.png"), std::string::npos) << err[1];
    EXPECT_FALSE(fs::exists(dir_ / "missing.tpl"));
    EXPECT_FALSE(fs::exists(dir_ / "garbage.tpl"));
}

TEST_F(ExtractCommand, OutputDirectoryAndOverlay) {
    const fs::path pgm = write_pgm("print.pgm", 320, 360);
    // Neither level of this path is created here, so the run passes only if the command makes the
    // directories itself.
    const fs::path out_dir = dir_ / "out" / "nested";
    const CommandRun r = run({"--overlay", pgm.string(), "-o", out_dir.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), 1u);
    expect_line_matches_template(out[0], pgm, out_dir / "print.tpl", 320, 360);
    EXPECT_FALSE(fs::exists(dir_ / "print.tpl")) << "the template belongs in the output directory";

    const fs::path overlay = out_dir / "print.overlay.png";
    const images::GreyImage back = images::read_grey_image(overlay);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.width, 320);
    EXPECT_EQ(back.height, 360);
    const std::string png = read_text(overlay);
    // Guards the index below. A PNG has an 8-byte signature, 8 bytes of IHDR length and type, 4
    // each of width and height, then the bit depth at offset 24 and the colour type at 25.
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(static_cast<int>(png[25]), 2) << "the overlay is a colour (RGB) PNG";
}

// Runs a table of refused commands. Exit code 1 means an image could not be processed, 2 that the
// command line itself was wrong; in both cases stdout stays empty and no template appears.
TEST_F(ExtractCommand, RefusalsLeaveFilesAlone) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exit_code;
        const char* message;  // expected in stderr
    };
    const fs::path raw = write_raw("needs_size.raw", 64, 64);
    // 100 pixels, against the 4096 that --size 64x64 asks for in the table below.
    const fs::path short_raw = write_raw("short.raw", 10, 10);
    // A PNG named like a template: its template would be the image itself.
    const fs::path image_named_tpl = dir_ / "photo.tpl";
    ASSERT_EQ(images::write_png_grey(image_named_tpl, rings(64, 64), 64, 64), "");
    // Taken before the first run, so the comparison at the end covers every case in the table.
    const std::string photo_before = read_text(image_named_tpl);
    const Case cases[] = {
        {"RAW without a size", {raw.string()}, 1, "needs --size"},
        {"RAW of the wrong length", {short_raw.string(), "--size", "64x64"}, 1, "short.raw"},
        {"output would overwrite the image", {image_named_tpl.string()}, 1, "overwrite"},
        {"unknown option", {"--frobnicate", raw.string()}, 2, "unknown option"},
        {"bad size", {raw.string(), "--size", "64by64"}, 2, "--size"},
        {"no images", {}, 2, "usage"},
        {"-o without a directory", {raw.string(), "-o"}, 2, "-o"},
    };
    for (const Case& c : cases) {
        const CommandRun r = run(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.what;
    }
    EXPECT_FALSE(fs::exists(dir_ / "needs_size.tpl"));
    EXPECT_FALSE(fs::exists(dir_ / "short.tpl"));
    EXPECT_EQ(read_text(image_named_tpl), photo_before);
}

// Both images map to same.tpl. The first one keeps the name and the second is reported as a
// failure.
TEST_F(ExtractCommand, TwoImagesWithOneTemplateNameDoNotOverwriteEachOther) {
    const fs::path pgm = write_pgm("same.pgm", 200, 200);
    const fs::path png = dir_ / "same.png";
    // The size differs from the PGM's so that the stored centre tells whose template survived: 100
    // for the PGM, 130 for this one.
    ASSERT_EQ(images::write_png_grey(png, rings(260, 260), 260, 260), "");
    const CommandRun r = run({pgm.string(), png.string()});
    EXPECT_EQ(r.exit_code, 1);
    ASSERT_EQ(lines(r.out).size(), 1u);
    expect_line_matches_template(lines(r.out)[0], pgm, dir_ / "same.tpl", 200, 200);
    EXPECT_NE(r.err.find("same.png"), std::string::npos) << r.err;
}

// On a real print the command writes exactly the record the extractor gives for the image,
// and reports its core.
TEST_F(ExtractCommand, WritesTheExtractorsRecordForARealPrint) {
    const fs::path image = fs::path(TVF_SHARED_DATA_DIR) / "data" / "FVC2002_DB1_B" / "101_1.600.raw";
    // The real prints are optional data; without them the test is skipped rather than failed.
    if (!fs::exists(image)) GTEST_SKIP() << "real fingerprint images missing: " << image;
    const images::GreyImage grey = images::read_raw_grey_image(image, 600, 600);
    ASSERT_TRUE(grey.ok()) << grey.error;
    extract::ExtractorSession session;
    ASSERT_EQ(session.Init(600, 600, 500, 400), 0);
    tmpl::FingerTemplate expected{};
    std::int32_t length = 0;
    // Runs the extractor in this process on the same pixels, to get the record, result code,
    // length and core that the command must reproduce.
    const int rc = session.Extract(grey.bytes, expected, length, 0);
    ASSERT_TRUE(rc == 0 || rc == 107) << rc;
    const extract::CorePoint core = session.core();

    const CommandRun r = run({image.string(), "--size", "600x600", "-o", dir_.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), 1u);
    const std::vector<std::string> f = fields(out[0]);
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[1], std::to_string(rc));
    EXPECT_EQ(f[3], core.found() ? std::to_string(core.x) + "," + std::to_string(core.y) : "-");
    EXPECT_EQ(f[4], std::to_string(length));
    const std::string written = read_text(dir_ / "101_1.600.tpl");
    // Must come before std::equal, which takes its length from expected alone and would run past
    // the end of a shorter file.
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reinterpret_cast<const std::uint8_t*>(written.data())));
}

// The standard records of a real print are the template's minutiae in each format, read back
// by the record readers; the two formats agree once converted.
TEST_F(ExtractCommand, StandardMinutiaeRecordsOfARealPrint) {
    const fs::path image = fs::path(TVF_SHARED_DATA_DIR) / "data" / "FVC2002_DB1_B" / "101_1.png";
    if (!fs::exists(image)) GTEST_SKIP() << "real fingerprint images missing: " << image;
    const images::GreyImage grey = images::read_grey_image(image);
    ASSERT_TRUE(grey.ok()) << grey.error;
    extract::ExtractorSession session;
    // Uses the size read from the PNG, where the RAW test has to state it.
    ASSERT_EQ(session.Init(grey.width, grey.height, 500, 400), 0);
    tmpl::FingerTemplate tpl{};
    std::int32_t length = 0;
    const int rc = session.Extract(grey.bytes, tpl, length, 0);
    ASSERT_TRUE(rc == 0 || rc == 107) << rc;

    interchange::MinutiaeRecord records[2];
    const interchange::MinutiaeFormat formats[2] = {interchange::MinutiaeFormat::Iso19794_2_2005,
                                                    interchange::MinutiaeFormat::Ansi378_2004};
    const char* names[2] = {"iso", "ansi"};
    for (int i = 0; i < 2; ++i) {
        const CommandRun r = run({image.string(), "--format", names[i], "-o", dir_.string()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(fields(lines(r.out).at(0)).at(0), image.string());
        // The format name doubles as the file extension, giving 101_1.iso and 101_1.ansi side by
        // side in one directory.
        const std::string written = read_text(dir_ / (std::string("101_1.") + names[i]));
        const std::vector<std::uint8_t> bytes(written.begin(), written.end());
        const interchange::ReadResult read = interchange::read_minutiae_record(bytes, formats[i], records[i]);
        ASSERT_TRUE(read.ok()) << names[i] << ": " << read.message;
        EXPECT_EQ(interchange::detect_minutiae_format(bytes), formats[i]);

        interchange::TemplateSource source;
        source.width = grey.width;
        source.height = grey.height;
        interchange::MinutiaeRecord expected;
        // The expected record is built from the in-process template by the library's own
        // conversion, so a mismatch points at the command or at the writing and reading back.
        ASSERT_TRUE(interchange::minutiae_record_from_template(tpl, source, formats[i], expected).ok());
        EXPECT_EQ(records[i], expected) << names[i];
        ASSERT_EQ(records[i].views.size(), 1u);
        EXPECT_GE(records[i].views[0].minutiae.size(), 8u);
        EXPECT_EQ(records[i].width, grey.width);
        // In pixels per centimetre: 500 per inch / 2.54 = 196.85, rounded to 197.
        EXPECT_EQ(records[i].x_resolution, 197);
    }
    // Compares the views alone, the part that holds the minutiae. Both records were filled by the
    // loop above.
    EXPECT_EQ(interchange::convert_minutiae_record(records[0], formats[1]).views, records[1].views);
    // Asking for a standard format replaces the native template; it is not written as well.
    EXPECT_FALSE(fs::exists(dir_ / "101_1.tpl"));

    // An unknown format name counts as a command line error, hence 2 and not 1.
    const CommandRun bad = run({image.string(), "--format", "xyt", "-o", dir_.string()});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.err.find("bad format 'xyt': --format needs tpl, iso or ansi"), std::string::npos) << bad.err;
}

TEST_F(ExtractCommand, Help) {
    // Requested help goes to stdout with exit code 0, unlike the usage message for missing images,
    // which goes to stderr with 2.
    const CommandRun r = run({"--help"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("usage: tavolaf extract IMAGE..."), std::string::npos) << r.out;
}

}  // namespace
