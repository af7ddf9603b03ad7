// tavolaf convert run as a program: lossless formats carry the pixels exactly, WSQ gives the
// codec's own bytes and pixels, and every failure leaves an earlier output as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "images/grey_image_io.h"
#include "interchange/finger_codes.h"
#include "interchange/finger_image_record.h"
#include "tools/tavolaf/testing/command_test.h"
#include "wsq/wsq.h"

namespace {

namespace fs = std::filesystem;
using tavolaf::testing::CommandRun;
using tavolaf::testing::read_file;

// Ridges of a whorl: every grey level in use, smooth and sharp parts, as WSQ sees in prints.
images::GreyImage whorl(int width, int height) {
    images::GreyImage image;
    image.width = width;
    image.height = height;
    // Rows from the top, each from left to right, which is the order the raw file comparison below
    // relies on.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double r = std::hypot(x - width / 2.0, y - height / 2.0);
            // The sine gives 28..228 and the added pattern -9..9, so values stay within 19..237
            // and the cast to a byte cannot wrap.
            image.bytes.push_back(static_cast<std::uint8_t>(128 + 100 * std::sin(r / 2.7) + (x * 7 + y * 3) % 19 - 9));
        }
    return image;
}

// Peak signal-to-noise ratio, 10 * log10(255² / mean squared error). A mean squared error of 1
// gives about 48.1 dB, and 30 dB corresponds to about 65, or 8 grey levels. Equal inputs divide by
// zero and give infinity. b must be at least as long as a, and a must not be empty.
double psnr_db(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * double(a[i] - b[i]);
    return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(a.size())));
}

// The chars become unsigned bytes here, so that they compare directly with pixel and codec
// buffers.
std::vector<std::uint8_t> bytes_of(const fs::path& p) {
    const std::string s = read_file(p);
    return {s.begin(), s.end()};
}

// Gives each test a fresh synthetic print, both in memory as image_ and on disk as png_, so that
// what the program writes can be compared with the pixels it started from.
class ConvertCommand : public tavolaf::testing::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        // The sides also differ, so a swap of width and height would show. Both are above 256; the
        // failure test below has a 200 x 300 image refused for WSQ with a message naming that
        // number.
        image_ = whorl(301, 277);  // odd sides on purpose
        png_ = dir_ / "print.png";
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // input file.
        ASSERT_EQ(images::write_png_grey(png_, image_.bytes, image_.width, image_.height), "");
    }
    CommandRun run(const std::vector<std::string>& args) { return run_tavolaf("convert", args); }

    images::GreyImage image_;
    fs::path png_;
};

TEST_F(ConvertCommand, PngToWsqToRawGivesTheCodecsBytesAndPixels) {
    const fs::path wsq_file = dir_ / "print.wsq", raw = dir_ / "print.raw";
    CommandRun r = run({png_.string(), wsq_file.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::uint8_t> expected;
    // The run above gave neither --ppi nor --rate, so matching bytes also prove the defaults: 500
    // ppi and kRateLow.
    ASSERT_EQ(wsq::encode(image_.bytes.data(), image_.width, image_.height, 500, wsq::kRateLow, expected, nullptr),
              wsq::kOk);
    const std::vector<std::uint8_t> written = bytes_of(wsq_file);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(r.out, png_.string() + "\t" + wsq_file.string() + "\t301\t277\t" + std::to_string(written.size()) + "\n");

    r = run({wsq_file.string(), raw.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Decoding the expected bytes directly gives the reference. The program's raw file must equal
    // it exactly, while the original pixels can only be close, as WSQ is lossy.
    wsq::DecodedImage decoded;
    ASSERT_EQ(wsq::decode(expected.data(), expected.size(), decoded, nullptr), wsq::kOk);
    EXPECT_EQ(bytes_of(raw), decoded.pixels);
    EXPECT_GT(psnr_db(image_.bytes, decoded.pixels), 30.0);

    // A higher rate and another resolution: a larger, closer file that says its resolution.
    const fs::path fine = dir_ / "fine.wsq";
    r = run({png_.string(), fine.string(), "--rate", "2.25", "--ppi", "1000"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::uint8_t> fine_bytes = bytes_of(fine);
    EXPECT_GT(fine_bytes.size(), written.size());
    wsq::DecodedImage fine_decoded;
    ASSERT_EQ(wsq::decode(fine_bytes.data(), fine_bytes.size(), fine_decoded, nullptr), wsq::kOk);
    EXPECT_EQ(fine_decoded.ppi, 1000);
    // Both ratios are taken against the same original, so the larger one means that the higher
    // rate kept more of it.
    EXPECT_GT(psnr_db(image_.bytes, fine_decoded.pixels), psnr_db(image_.bytes, decoded.pixels));
}

TEST_F(ConvertCommand, LosslessFormatsCarryThePixelsExactly) {
    // png -> bmp -> pgm -> tif -> raw -> png, each read back by the next step.
    const std::vector<std::string> chain = {"print.png", "a.bmp", "b.pgm", "c.tif", "d.raw", "e.png", "f.TIFF"};
    for (std::size_t i = 1; i < chain.size(); ++i) {
        std::vector<std::string> args = {(dir_ / chain[i - 1]).string(), (dir_ / chain[i]).string()};
        // A raw file does not carry its size, so the step that reads d.raw and writes e.png has to
        // be told.
        if (chain[i - 1].ends_with(".raw")) args.insert(args.end(), {"--size", "301x277"});
        const CommandRun r = run(args);
        // Fatal, because each later step reads the file this one wrote.
        ASSERT_EQ(r.exit_code, 0) << chain[i] << ": " << r.err;
    }
    for (const char* name : {"a.bmp", "b.pgm", "c.tif", "e.png", "f.TIFF"}) {
        const images::GreyImage back = images::read_grey_image(dir_ / name);
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_EQ(back.width, 301) << name;
        EXPECT_EQ(back.height, 277) << name;
        EXPECT_EQ(back.bytes, image_.bytes) << name;
    }
    // Compared as plain bytes: the file is nothing but pixels, so there is no width or height to
    // read back.
    EXPECT_EQ(bytes_of(dir_ / "d.raw"), image_.bytes);
}

TEST_F(ConvertCommand, FingerImageRecordsRoundTrip) {
    // Uncompressed: the pixels come back exactly; with --rate the record holds the codec's WSQ.
    const fs::path fir = dir_ / "print.fir", wsq_fir = dir_ / "print_wsq.fir";
    // 1000 differs from the default of 500, so finding it again in back.wsq below proves that it
    // travelled through the record.
    ASSERT_EQ(run({png_.string(), fir.string(), "--ppi", "1000"}).exit_code, 0);
    CommandRun r = run({png_.string(), wsq_fir.string(), "--rate", "0.75"});
    ASSERT_EQ(r.exit_code, 0) << r.err;

    interchange::FingerImageRecord record;
    ASSERT_TRUE(interchange::read_finger_image_record(bytes_of(fir), record).ok());
    EXPECT_EQ(record.compression, interchange::kFirUncompressed);
    EXPECT_EQ(record.image_x_resolution, 1000);
    ASSERT_EQ(record.images.size(), 1u);
    EXPECT_EQ(record.images[0].position, 0);
    EXPECT_EQ(record.images[0].impression, interchange::kLiveScanPlain);
    // Uncompressed data is the pixels themselves, with no padding or header inside the image.
    EXPECT_EQ(record.images[0].data, image_.bytes);

    ASSERT_TRUE(interchange::read_finger_image_record(bytes_of(wsq_fir), record).ok());
    EXPECT_EQ(record.compression, interchange::kFirWsq);
    std::vector<std::uint8_t> expected;
    // 500 is the fallback resolution, as neither the run nor the PNG gave one; the resolution is
    // part of what the encoder writes, so it has to match.
    ASSERT_EQ(wsq::encode(image_.bytes.data(), image_.width, image_.height, 500, 0.75, expected, nullptr), wsq::kOk);
    // at() throws when the record holds no image, which stands in for the size check made on the
    // first record.
    EXPECT_EQ(record.images.at(0).data, expected);

    // Back out: exact from the uncompressed record, the codec's pixels from the WSQ one, and the
    // record's resolution carried into the WSQ comment.
    ASSERT_EQ(run({fir.string(), (dir_ / "back.png").string()}).exit_code, 0);
    EXPECT_EQ(images::read_grey_image(dir_ / "back.png").bytes, image_.bytes);
    ASSERT_EQ(run({fir.string(), (dir_ / "back.wsq").string()}).exit_code, 0);
    const std::vector<std::uint8_t> back_wsq = bytes_of(dir_ / "back.wsq");
    wsq::DecodedImage decoded;
    ASSERT_EQ(wsq::decode(back_wsq.data(), back_wsq.size(), decoded, nullptr), wsq::kOk);
    EXPECT_EQ(decoded.ppi, 1000);
    ASSERT_EQ(run({wsq_fir.string(), (dir_ / "back.raw").string()}).exit_code, 0);
    // decoded is filled anew from the reference stream, replacing the 1000 ppi image checked
    // above.
    ASSERT_EQ(wsq::decode(expected.data(), expected.size(), decoded, nullptr), wsq::kOk);
    EXPECT_EQ(bytes_of(dir_ / "back.raw"), decoded.pixels);

    // A damaged record is refused by name.
    std::vector<std::uint8_t> cut = bytes_of(fir);
    // 40 bytes leave the record far shorter than its 301 x 277 pixels, so reading must fail.
    cut.resize(40);
    std::ofstream(dir_ / "cut.fir", std::ios::binary).write(reinterpret_cast<const char*>(cut.data()), 40);
    r = run({(dir_ / "cut.fir").string(), (dir_ / "never.png").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("cut.fir': finger image record: "), std::string::npos) << r.err;
    // The input is read before the output is opened, so a refused input must not create a file.
    EXPECT_FALSE(fs::exists(dir_ / "never.png"));
}

TEST_F(ConvertCommand, AnEarlierOutputKeepsItsRightsAndLinks) {
    // A private file stays private; a link stays a link and its target gets the new contents.
    const fs::path kept = dir_ / "kept.wsq", target = dir_ / "target.tif", link = dir_ / "link.tif";
    std::ofstream(kept) << "earlier";
    // Set explicitly to 0640. Under the common umask 022 a newly created file would get 0644, so
    // an output that was replaced without its rights would show.
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::ofstream(target) << "earlier";
    // The link holds only the file name, which is resolved from the link's own directory.
    fs::create_symlink(target.filename(), link);
    ASSERT_EQ(run({png_.string(), kept.string()}).exit_code, 0);
    ASSERT_EQ(run({png_.string(), link.string()}).exit_code, 0);
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Shows that the file really was rewritten; unchanged rights alone would also be seen if
    // nothing had happened.
    EXPECT_NE(read_file(kept), "earlier");
    EXPECT_TRUE(fs::is_symlink(link));
    // Read through the target's own path, so the new pixels must have gone through the link.
    EXPECT_EQ(images::read_grey_image(target).bytes, image_.bytes);
}

TEST_F(ConvertCommand, FailuresLeaveTheEarlierOutputAlone) {
    // The name says PNG but the content does not, and the content is what counts for reading.
    std::ofstream(dir_ / "text.png") << "not an image";
    {
        std::vector<std::uint8_t> wsq_bytes;
        ASSERT_EQ(wsq::encode(image_.bytes.data(), image_.width, image_.height, 500, 0.75, wsq_bytes, nullptr), wsq::kOk);
        // Half of a valid stream starts correctly, so the failure comes from the WSQ decoder and
        // not from format detection.
        wsq_bytes.resize(wsq_bytes.size() / 2);
        std::ofstream(dir_ / "cut.wsq", std::ios::binary)
            .write(reinterpret_cast<const char*>(wsq_bytes.data()), static_cast<std::streamsize>(wsq_bytes.size()));
        const images::GreyImage small = whorl(200, 300);
        ASSERT_EQ(images::write_png_grey(dir_ / "small.png", small.bytes, small.width, small.height), "");
        std::ofstream(dir_ / "short.raw") << "abc";
    }
    const std::string out_wsq = (dir_ / "out.wsq").string(), out_png = (dir_ / "out.png").string();
    // The word is a marker: any write to these files, even one that is cut short, would change it.
    std::ofstream(out_wsq) << "earlier";
    std::ofstream(out_png) << "earlier";
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        const char* message;
    };
    const std::string missing = (dir_ / "missing.png").string();
    // Exit code 1 stands for files that cannot be read or written, 2 for mistakes on the command
    // line. The short raw file appears twice: with --size its 3 bytes are too few for 301 x 277,
    // without it the size is unknown.
    const std::vector<Case> cases = {
        {{missing, out_png}, 1, "cannot open"},
        {{(dir_ / "text.png").string(), out_png}, 1, "not a PNG, TIFF, BMP, PGM (P2/P5), WSQ or finger image record file"},
        {{(dir_ / "cut.wsq").string(), out_png}, 1, "WSQ:"},
        {{(dir_ / "small.png").string(), out_wsq}, 1, "256"},
        {{(dir_ / "short.raw").string(), out_png, "--size", "301x277"}, 1, "RAW file holds 3 bytes"},
        {{(dir_ / "short.raw").string(), out_png}, 1, "needs --size"},
        {{png_.string(), (dir_ / "out.jpg").string()}, 2, "cannot tell the format"},
        {{png_.string(), out_png, "--rate", "0.75"}, 2, "--rate applies to .wsq and .fir"},
        {{png_.string(), out_wsq, "--rate", "0"}, 2, "bad rate '0'"},
        {{png_.string(), out_wsq, "--rate", "9"}, 2, "bad rate '9'"},
        {{png_.string(), out_wsq, "--rate", "nan"}, 2, "bad rate 'nan'"},
        {{png_.string(), out_wsq, "--ppi", "0"}, 2, "bad ppi '0'"},
        {{png_.string()}, 2, "needs IN and OUT"},
        {{png_.string(), out_png, "extra"}, 2, "unexpected 'extra'"},
    };
    for (const Case& c : cases) {
        const CommandRun r = run(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        // Both outputs are checked after every case, including the one the case did not name.
        EXPECT_EQ(read_file(out_wsq), "earlier");
        EXPECT_EQ(read_file(out_png), "earlier");
    }
    // Nothing but the fixtures is left behind (no temporary files).
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) files += entry.is_regular_file() ? 1 : 0;
    // The seven are print.png, text.png, cut.wsq, small.png, short.raw, out.wsq and out.png.
    // out.jpg is refused before anything is written, so it must not appear.
    EXPECT_EQ(files, 7);
}

}  // namespace
