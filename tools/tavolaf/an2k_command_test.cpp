// tavolaf an2k run as a program: a transaction made from image files dumps every record and
// gives its images back (exactly, or within the WSQ error), with the positions, impressions and
// grades it was made with; bad arguments and damaged files are refused and write nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "images/grey_image_io.h"
#include "interchange/interchange.h"
#include "nfiq/nfiq_grade.h"
#include "review/image_quality.h"
#include "tools/tavolaf/testing/command_test.h"
#include "wsq/wsq.h"

namespace {

namespace fs = std::filesystem;
using tavolaf::testing::CommandRun;
using tavolaf::testing::read_file;

// Concentric ridges of period 8.4 pixels, centred off the middle by `shift`: print-like enough
// for the grade and for WSQ.
images::GreyImage rings(int width, int height, int shift) {
    images::GreyImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The centre lies at (width / 2 + shift, height / 2 - shift), so a positive shift
            // moves the rings right and up.
            const double r = std::hypot(x - width / 2.0 - shift, y - height / 2.0 + shift);
            // The cosine swings the grey between 28 and 228, so the cast to a byte never
            // overflows.
            image.bytes.push_back(static_cast<std::uint8_t>(128 + 100 * std::cos(r * 2 * 3.14159265 / 8.4)));
        }
    return image;
}

std::vector<std::uint8_t> bytes_of(const fs::path& p) {
    const std::string s = read_file(p);
    return {s.begin(), s.end()};
}

// Works out the expected grade from the source pixels at 500 ppi, by the same rule as the command:
// a negative code counts as 0.
int grade_of(const images::GreyImage& image) {
    const review::QualityOutcome out = review::outcome_of(nfiq::grade(image.bytes.data(), image.width, image.height, 500));
    return out.code >= 0 ? out.grade : 0;
}

// Gives each test three source images, both in memory and as PNG files, so that what the program
// returns can be compared with the pixels it was given. images_[i] and paths_[i] belong together.
class An2kCommand : public tavolaf::testing::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            // The images measure 300 x 280, 320 x 290 and 340 x 300 with shifts 0, 5 and 10, so
            // records in the wrong order show up by size as well as by content.
            images_.push_back(rings(300 + 20 * i, 280 + 10 * i, 5 * i));
            paths_.push_back(dir_ / ("in" + std::to_string(i) + ".png"));
            ASSERT_EQ(images::write_png_grey(paths_[i], images_[i].bytes, images_[i].width, images_[i].height), "");
        }
    }
    CommandRun run(const std::vector<std::string>& args) { return run_tavolaf("an2k", args); }

    // Right index plain and rolled, a second right index plain, left index rolled.
    std::vector<std::string> make_args(const fs::path& out) {
        // Chosen for the edge cases: 02 must mean the same as 2, finger 2 plain occurs twice and
        // so needs a suffix on its second file name, and image 0 serves two different fingers.
        return {"make", out.string(), "2:plain:" + paths_[0].string(), "2:rolled:" + paths_[1].string(),
                "02:plain:" + paths_[2].string(), "7:rolled:" + paths_[0].string()};
    }

    std::vector<images::GreyImage> images_;
    std::vector<fs::path> paths_;
};

// Makes one transaction uncompressed and one with --wsq, then checks each in three ways: read
// directly through the library, dumped by the program, and turned back into PNG files whose pixels
// are compared.
TEST_F(An2kCommand, MakeDumpImagesRoundTrip) {
    for (const bool wsq : {false, true}) {
        SCOPED_TRACE(wsq ? "WSQ" : "uncompressed");
        const fs::path file = dir_ / (wsq ? "w.an2" : "u.an2"), out = dir_ / (wsq ? "w" : "u");
        std::vector<std::string> args = make_args(file);
        if (wsq) args.push_back("--wsq");
        CommandRun r = run(args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        // The three arrays describe the four records of make_args in order: which source image,
        // which finger, and whether rolled. They must change together with make_args.
        const int order[] = {0, 1, 2, 0};
        const int positions[] = {2, 2, 2, 7};
        const bool rolled[] = {false, true, false, true};

        // The transaction as the reader sees it.
        interchange::An2kTransaction t;
        // Read by the library and not by the command, so that the file is checked on its own and t
        // can serve as the reference for the dump below.
        ASSERT_TRUE(interchange::read_transaction(bytes_of(file), t).ok());
        const std::vector<interchange::An2kImageInfo> infos = interchange::image_records(t);
        ASSERT_EQ(infos.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            const images::GreyImage& image = images_[static_cast<std::size_t>(order[i])];
            EXPECT_EQ(infos[i].type, 14);
            EXPECT_EQ(infos[i].positions, std::vector<int>{positions[i]});
            EXPECT_EQ(infos[i].impression, rolled[i] ? interchange::kLiveScanRolled : interchange::kLiveScanPlain);
            EXPECT_EQ(infos[i].compression, wsq ? "WSQ20" : "NONE");
            // The expected grade comes from the original pixels in the WSQ round too, because make
            // grades an image before compressing it.
            EXPECT_EQ(infos[i].nfiq, grade_of(image));
            // The test names no resolution when writing the PNG files or running make, so this
            // expects the 500 ppi default.
            EXPECT_EQ(infos[i].ppi, 500);
        }

        r = run({"dump", file.string()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, interchange::dump_transaction(t));
        EXPECT_NE(r.out.find("1.002\tVER\t0500"), std::string::npos) << r.out.substr(0, 400);

        r = run({"images", file.string(), "-o", out.string()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        // In record order: the third record repeats finger 2 plain, hence the _2.
        const char* names[] = {"02_plain.png", "02_rolled.png", "02_plain_2.png", "07_rolled.png"};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(names[i]);
            const images::GreyImage back = images::read_grey_image(out / names[i]);
            ASSERT_TRUE(back.ok()) << back.error;
            const images::GreyImage& image = images_[static_cast<std::size_t>(order[i])];
            std::vector<std::uint8_t> expected = image.bytes;
            if (wsq) {
                // Exactly what the codec gives back from its own file at 0.75.
                std::vector<std::uint8_t> encoded;
                wsq::DecodedImage decoded;
                // Encodes and decodes the same pixels at the same rate within the test, so the
                // comparison below can ask for equal bytes in both rounds and needs no tolerance.
                ASSERT_EQ(wsq::encode(image.bytes.data(), image.width, image.height, 500, wsq::kRateLow, encoded,
                                      nullptr),
                          wsq::kOk);
                ASSERT_EQ(wsq::decode(encoded.data(), encoded.size(), decoded, nullptr), wsq::kOk);
                expected = decoded.pixels;
            }
            EXPECT_EQ(back.width, image.width);
            EXPECT_EQ(back.height, image.height);
            EXPECT_TRUE(back.bytes == expected);
            // The tab after the path ties the match to the complete file column of the printed
            // table.
            EXPECT_NE(r.out.find((out / names[i]).string() + "\t"), std::string::npos) << r.out;
        }
    }
}

// Runs the program once per bad input and expects three things each time: the exit code, a telling
// piece of the error text, and no OUT file left behind.
TEST_F(An2kCommand, BadArgumentsAndFilesWriteNothing) {
    const fs::path out = dir_ / "t.an2";
    std::ofstream(dir_ / "small.png").close();
    // 200 pixels a side is too small for the WSQ encoder, whose refusal is expected to mention
    // 256.
    const images::GreyImage small = rings(200, 200, 0);
    ASSERT_EQ(images::write_png_grey(dir_ / "small.png", small.bytes, 200, 200), "");
    ASSERT_EQ(run(make_args(out)).exit_code, 0);
    std::string good = read_file(out);
    // Dropping the last 100 bytes cuts into the last record's image data, so the file starts out
    // valid but ends too early.
    std::ofstream(dir_ / "cut.an2", std::ios::binary) << good.substr(0, good.size() - 100);
    std::ofstream(dir_ / "text.an2") << "1.001:nothing";
    // The successful make above left this file behind; it must go, or the check that no case
    // creates it would fail at once.
    fs::remove(out);
    const std::string img = paths_[0].string(), o = out.string();
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        const char* message;
    };
    // Exit code 2 stands for wrong arguments and 1 for files that cannot be used. Some cases fix
    // an order: a readable image followed by a missing one must still write nothing, and cut.an2
    // with a misplaced option must give 2, which shows that options are checked before the file is
    // read.
    const std::vector<Case> cases = {
        {{"make", o, "11:plain:" + img}, 2, "bad position '11'"},
        {{"make", o, "0:plain:" + img}, 2, "bad position '0'"},
        {{"make", o, "2:slap:" + img}, 2, "bad impression 'slap'"},
        {{"make", o, "2:plain"}, 2, "is not POS:IMPRESSION:IMAGE"},
        {{"make", o}, 2, "at least one POS:IMPRESSION:IMAGE"},
        {{"make", o, "2:plain:" + img, "--dai", ""}, 2, "bad dai ''"},
        {{"make", o, "2:plain:" + img, "3:plain:" + (dir_ / "missing.png").string()}, 1, "missing.png"},
        {{"make", o, "2:plain:" + (dir_ / "small.png").string(), "--wsq"}, 1, "256"},
        {{"dump", (dir_ / "cut.an2").string()}, 1, "cut.an2"},
        {{"dump", (dir_ / "text.an2").string()}, 1, "text.an2"},
        {{"dump", (dir_ / "missing.an2").string()}, 1, "cannot open"},
        {{"images", (dir_ / "cut.an2").string(), "-o", (dir_ / "x").string()}, 1, "cut.an2"},
        {{"images", (dir_ / "cut.an2").string()}, 2, "needs -o DIR"},
        {{"images", (dir_ / "cut.an2").string(), "-o", (dir_ / "x").string(), "--wsq"}, 2,
         "--wsq belongs to an2k make, not images"},
        {{"dump", (dir_ / "cut.an2").string(), "--dai", "X"}, 2, "--dai belongs to an2k make, not dump"},
        {{"make", o, "2:plain:" + img, "-o", (dir_ / "x").string()}, 2, "-o belongs to an2k images, not make"},
        {{"list", o}, 2, "bad ACTION 'list'"},
        {{}, 2, "needs make, dump or images"},
    };
    for (const Case& c : cases) {
        const CommandRun r = run(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.message;
    }
    // The cases that name folder x must not have left an image in it either.
    EXPECT_FALSE(fs::exists(dir_ / "x" / "02_plain.png"));
}

}  // namespace
