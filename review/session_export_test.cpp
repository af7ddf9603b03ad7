// The session export's logic: which images it takes and in what order, the transaction it
// writes (read back with the interchange reader, images decoded), and that a refusal, a
// cancel or a failed write leaves nothing behind.
#include "review/session_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "interchange/an2k_images.h"
#include "interchange/an2k_reader.h"
#include "interchange/finger_codes.h"
#include "wsq/wsq.h"

namespace review {
namespace {

namespace fs = std::filesystem;
using images::ImageKind;

// A whorl-like print: concentric ridges of period 9 px inside an ellipse, white around it;
// `seed` shifts the centre so that every slot holds a different image.
std::vector<std::uint8_t> ridge_print(int seed) {
    std::vector<std::uint8_t> image(images::kImageBytes, images::kWhite);
    // Seed 12 puts the centre at (336, 276). The fixture uses seeds 0 to 19, and even at 19 the
    // centre (357, 262) keeps the whole ellipse inside the 600 x 600 image.
    const double cx = 300 + seed * 3, cy = 300 - seed * 2;
    for (int y = 0; y < images::kImageHeight; ++y) {
        for (int x = 0; x < images::kImageWidth; ++x) {
            const double dx = (x - cx) / 170.0, dy = (y - cy) / 230.0;
            if (dx * dx + dy * dy > 1.0) continue;
            // Scaling y by 0.8 stretches the rings to 1.25 times their width, so they are ovals
            // and not circles.
            const double r = std::hypot(x - cx, (y - cy) * 0.8);
            // The values run from 28 to 228, so the cast cannot overflow and no ridge pixel turns
            // white.
            image[static_cast<std::size_t>(y) * images::kImageWidth + x] =
                static_cast<std::uint8_t>(128 + 100 * std::cos(r * 2 * M_PI / 9.0));
        }
    }
    return image;
}

// Stream buffer iterators take the raw bytes without skipping whitespace. A file that cannot be
// opened gives an empty vector, so a comparison with expected content fails.
std::vector<std::uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Valid settings with a fixed creation time, so the tests do not depend on the clock. WSQ stays on
// by default, and a test changes just the field it is about.
ExportSettings settings() {
    ExportSettings s;
    s.agencies = {"DEST00001", "ORIG00001"};
    s.created = 1797000000;
    return s;
}

// Gives each test an empty image store and a temporary folder of its own. The process id in the
// folder name keeps test programs running at the same time apart, and TearDown removes the folder
// with whatever a test left in it.
class SessionExport : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tvf_session_export_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    void store(ImageKind kind, int slot) {
        // Rolls use seeds 10 higher than flats, so the two images of one finger differ: slot 3 is
        // drawn with seed 3 as a flat and with 13 as a roll. A mix-up of the kinds then shows in
        // the pixels.
        const std::vector<std::uint8_t> image =
            ridge_print(slot + (kind == ImageKind::Roll ? 10 : 0));
        store_.storeCapture(kind, slot, image.data());
    }
    fs::path dir_;
    images::FingerImageStore store_;
};

TEST_F(SessionExport, NothingStoredWritesNothing) {
    const std::vector<StoredPrint> prints = collect_stored_prints(store_);
    EXPECT_TRUE(prints.empty());
    // The empty braces pass no progress callback, which the export must accept.
    const ExportResult r = export_session(prints, settings(), (dir_ / "s.an2").string(), {});
    EXPECT_EQ(r.code, kExportNothingStored);
    EXPECT_EQ(r.message, "No image is stored: nothing to export.");
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(SessionExport, RollsThenFlatsInStandardFingerOrder) {
    // Stored out of order on purpose, so the expected sequence can come from the collecting and
    // not from the order of capture.
    store(ImageKind::Flat, images::LeftLittle);
    store(ImageKind::Flat, images::RightLittle);
    store(ImageKind::Roll, images::LeftThumb);
    store(ImageKind::Flat, images::RightThumb);
    const std::vector<StoredPrint> prints = collect_stored_prints(store_);
    ASSERT_EQ(prints.size(), 4u);
    const std::pair<ImageKind, int> expected[] = {{ImageKind::Roll, images::LeftThumb},
                                                  {ImageKind::Flat, images::RightThumb},
                                                  {ImageKind::Flat, images::RightLittle},
                                                  {ImageKind::Flat, images::LeftLittle}};
    for (std::size_t i = 0; i < prints.size(); ++i) {
        EXPECT_EQ(prints[i].kind, expected[i].first) << i;
        EXPECT_EQ(prints[i].slot, expected[i].second) << i;
    }
    // Copies: a later capture does not reach an export under way.
    store_.clearAll();
    // The + 10 repeats the seed that store() uses for a roll.
    EXPECT_EQ(prints[0].pixels, ridge_print(images::LeftThumb + 10));
}

// Exports the same prints twice, compressed and uncompressed, to one path, so the second round
// also replaces the file of the first. The file is then read back from disk, not taken from the
// export's own buffers.
TEST_F(SessionExport, TransactionReadsBackWithEveryImageGradedAndDecodable) {
    store(ImageKind::Flat, images::RightIndex);
    store(ImageKind::Roll, images::RightIndex);
    store(ImageKind::Flat, images::LeftMiddle);
    const std::vector<StoredPrint> prints = collect_stored_prints(store_);
    for (const bool wsq : {true, false}) {
        SCOPED_TRACE(wsq ? "WSQ" : "uncompressed");
        ExportSettings s = settings();
        s.wsq = wsq;
        std::vector<std::pair<int, int>> progress;
        const fs::path path = dir_ / "session.an2";
        const ExportResult r = export_session(prints, s, path.string(), [&](int done, int total) {
            progress.emplace_back(done, total);
            return true;
        });
        ASSERT_EQ(r.code, kExportWritten) << r.message;
        EXPECT_EQ(r.images, 3);
        // Three images give four calls: one before each image and a last one with done equal to
        // total, before the file is written.
        EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));

        const std::vector<std::uint8_t> bytes = read_file(path);
        interchange::An2kTransaction t;
        const interchange::An2kReadResult read = interchange::read_transaction(bytes, t);
        ASSERT_TRUE(read.ok()) << read.message;
        // Fields 7 and 8 of the Type-1 record hold the destination and the originating agency.
        EXPECT_EQ(interchange::field_item(t.records[0], 7), "DEST00001");
        EXPECT_EQ(interchange::field_item(t.records[0], 8), "ORIG00001");
        const std::vector<interchange::An2kImageInfo> infos = interchange::image_records(t);
        ASSERT_EQ(infos.size(), 3u);
        const int positions[] = {2, 2, 8};  // right index rolled, right index, left middle
        const int impressions[] = {interchange::kLiveScanRolled, interchange::kLiveScanPlain,
                                   interchange::kLiveScanPlain};
        for (std::size_t i = 0; i < infos.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(infos[i].type, 14);
            EXPECT_EQ(infos[i].positions, std::vector<int>{positions[i]});
            EXPECT_EQ(infos[i].impression, impressions[i]);
            EXPECT_EQ(infos[i].width, 600);
            EXPECT_EQ(infos[i].height, 600);
            EXPECT_EQ(infos[i].ppi, 500);
            // The range 1 to 5 excludes the 0 that marks an image the engine could not grade, so
            // these synthetic prints must really be graded. The grade in the file must also be the
            // one reported to the caller.
            EXPECT_GE(r.grades[i], 1);
            EXPECT_LE(r.grades[i], 5);
            EXPECT_EQ(infos[i].nfiq, r.grades[i]);
            // WSQ loses detail, so the decoded image is compared by size alone; the uncompressed
            // one must match byte for byte. The form of std::equal with four iterators also fails
            // when the lengths differ.
            if (wsq) {
                EXPECT_EQ(infos[i].compression, "WSQ20");
                wsq::DecodedImage decoded;
                ASSERT_EQ(wsq::decode(infos[i].data.data(), infos[i].data.size(), decoded, nullptr),
                          wsq::kOk);
                EXPECT_EQ(decoded.pixels.size(), images::kImageBytes);
            } else {
                EXPECT_EQ(infos[i].compression, "NONE");
                EXPECT_TRUE(std::equal(infos[i].data.begin(), infos[i].data.end(),
                                       prints[i].pixels.begin(), prints[i].pixels.end()));
            }
        }
    }
}

// A small file with known content and mode stands at the target path throughout. The refused and
// cancelled exports must leave its bytes alone, and the successful one at the end must replace the
// content but keep the mode.
TEST_F(SessionExport, RefusalsCancelAndFailedWritesLeaveTheOldFile) {
    store(ImageKind::Flat, images::RightThumb);
    store(ImageKind::Flat, images::LeftThumb);
    const std::vector<StoredPrint> prints = collect_stored_prints(store_);
    // The inner block closes the stream, so the three bytes are on disk before the exports run.
    const fs::path path = dir_ / "old.an2";
    { std::ofstream(path) << "old"; }
    // Set explicitly, so that the umask of the test run does not decide the mode compared at the
    // end.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);

    struct Case {
        const char* name;
        AgencyIds ids;
        const char* message;
    };
    // \x1d is the group separator of the file format; the escape ends there because Z is no
    // hexadecimal digit. \xc3\xa9 is one accented letter in UTF-8, two bytes that both lie above
    // 0x7E.
    const Case refused[] = {
        {"no destination", {"", "ORIG00001"}, "Destination agency is missing."},
        {"no originator", {"DEST00001", ""}, "Originating agency is missing."},
        {"a separator",
         {"DEST\x1dZ", "ORIG00001"},
         "Destination agency may hold only letters, digits, spaces and ASCII signs."},
        {"beyond ASCII",
         {"DEST00001", "ORIG\xc3\xa9"},
         "Originating agency may hold only letters, digits, spaces and ASCII signs."},
    };
    for (const Case& c : refused) {
        ExportSettings s = settings();
        s.agencies = c.ids;
        const ExportResult r = export_session(prints, s, path.string(), {});
        EXPECT_EQ(r.code, kExportFailed) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
    }

    int asked = 0;
    // The first call makes asked 1 and goes on, the second makes it 2 and cancels, so the export
    // stops after one image has been graded and encoded.
    const ExportResult cancelled =
        export_session(prints, settings(), path.string(), [&](int, int) { return ++asked < 2; });
    EXPECT_EQ(cancelled.code, kExportCancelled);
    EXPECT_EQ(read_file(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));

    // The folder does not exist and the export does not create it; the message is the system's own
    // text for the error.
    const ExportResult missing =
        export_session(prints, settings(), (dir_ / "missing" / "s.an2").string(), {});
    EXPECT_EQ(missing.code, kExportFailed);
    EXPECT_EQ(missing.message, "No such file or directory");
    // One entry means that just the old file is there: the failed attempts left neither a
    // temporary file nor a new folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    // Written over: the whole new file, with the old file's mode.
    ASSERT_EQ(export_session(prints, settings(), path.string(), {}).code, kExportWritten);
    // Three bytes were there before, so a size above 1000 shows that the new transaction took
    // their place.
    EXPECT_GT(fs::file_size(path), 1000u);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and keeps the permission and special bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(ExportPath, ExtensionAddedOnlyWhenNoneTyped) {
    // Covers the cases that a plain search for the last dot gets wrong: a dot at the end, in a
    // folder name, or at the start of a hidden file's name. An extension the user typed is kept,
    // in its own case too.
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/session", "/tmp/session.an2"},
        {"/tmp/session.", "/tmp/session.an2"},
        {"/tmp/session.eft", "/tmp/session.eft"},
        {"/tmp/session.AN2", "/tmp/session.AN2"},
        {"/tmp/a.b/session", "/tmp/a.b/session.an2"},
        {"/tmp/.hidden", "/tmp/.hidden.an2"},
        {"relative", "relative.an2"},
    };
    for (const auto& [chosen, path] : cases) EXPECT_EQ(resolve_export_path(chosen), path) << chosen;
}

TEST(ExportFindings, OnlyWhenTheCheckFindsAProblem) {
    sequence::SessionTemplates session;
    // A finger with neither a flat nor a roll counts as not taken, so an empty session has no
    // finding.
    EXPECT_TRUE(session_findings(session).empty());
    // A flat too poor to compare, without its roll: only the missing roll is a problem, and
    // then every line of the check is shown.
    session.flat[images::LeftRing].present = true;
    EXPECT_EQ(session_findings(session), std::vector<std::string>{"Left Ring: roll missing"});
    session.roll[images::LeftRing].present = true;
    EXPECT_TRUE(session_findings(session).empty());  // "cannot tell" alone is no problem
}

TEST(ExportQuestion, FindingsOneALineThenTheQuestion) {
    // The blank line in the expected text comes from two newlines: the one that ends the last
    // finding and the one put before the question.
    EXPECT_EQ(export_anyway_question({"Left Ring: roll missing",
                                      "Right Index flat matches Left Index roll: same finger in "
                                      "two slots?"}),
              "Left Ring: roll missing\n"
              "Right Index flat matches Left Index roll: same finger in two slots?\n"
              "\n"
              "Export anyway?");
}

}  // namespace
}  // namespace review
