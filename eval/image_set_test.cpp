/*
 * Checks how images get their finger and impression, from file names, folders and list files, and
 * then which pairs are enumerated from them. The folder and list tests write small files into a
 * temporary folder and read them back through the public functions; since only names and list text
 * matter, the image files are empty or not there at all. The pair tests skip the disk and build
 * their image lists in memory, already grouped by finger.
 */
#include "eval/image_set.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "eval/pair_enumeration.h"

namespace eval {
namespace {

namespace fs = std::filesystem;

// Owns a folder for the length of a scope and deletes it with everything in it at the end, also
// when an ASSERT leaves the test early.
class TempFolder {
public:
    // The name comes from the running test, so an object can only be made inside one. A second
    // folder alive in the same test needs a different suffix, or both would use, and empty, the
    // same path.
    explicit TempFolder(const std::string& suffix = "") {
        path_ = fs::temp_directory_path() /
                ("tvf_eval_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix);
        // Clears what an aborted earlier run may have left, since stray files would show up in a
        // folder scan.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    // The stream is a temporary that closes at the end of the statement, so the text is written
    // out before the file is read.
    void touch(const std::string& name, const std::string& text = "") const {
        std::ofstream(path_ / name) << text;
    }

private:
    fs::path path_;
};

TEST(ImageName, Parse) {
    struct Case {
        const char* file;
        bool ok;
        const char* finger;
        long impression;
    };
    const Case cases[] = {
        {"101_3.png", true, "101", 3},
        {"101_1.600.raw", true, "101", 1},
        {"f00004_01.png", true, "f00004", 1},
        {"left_index_12.tif", true, "left_index", 12},  // the last '_' splits
        {"101.png", false, "", 0},
        {"_3.png", false, "", 0},
        {"101_.png", false, "", 0},
        {"101_x.png", false, "", 0},
        {"101_-1.png", false, "", 0},
        {"101_3a.png", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<ImageName> n = parse_image_name(c.file);
        ASSERT_EQ(n.has_value(), c.ok);
        // A refused name has no value to compare, and reading an empty optional is undefined.
        if (!c.ok) continue;
        EXPECT_EQ(n->finger, c.finger);
        EXPECT_EQ(n->impression, c.impression);
    }
}

// Six of the nine files are kept. The expected order tells the two comparisons apart: finger 12
// precedes 3 because fingers sort as text, while 7_2 precedes 7_10 because impressions sort as
// numbers.
TEST(ImageFolder, GroupsByFingerOrdersImpressionsNumerically) {
    TempFolder dir;
    for (const char* name : {"7_10.png", "7_2.png", "12_1.pgm", "7_1.BMP", "notes.txt", "x.png",
                             "12_2.600.raw", "3_1.wsq", "3_2.FIR"})
        dir.touch(name);
    const ImageSet set = scan_image_folder(dir.path(), false);
    ASSERT_TRUE(set.ok()) << set.error;
    std::vector<std::string> names;
    for (const ImageEntry& e : set.images) names.push_back(e.path.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"12_1.pgm", "3_1.wsq", "3_2.FIR", "7_1.BMP",
                                               "7_2.png", "7_10.png"}));
    // What was left out is said, each with its reason.
    ASSERT_EQ(set.notes.size(), 3u);
    std::string notes;
    for (const std::string& n : set.notes) notes += n + "\n";
    EXPECT_NE(notes.find("notes.txt: not an image file"), std::string::npos);
    EXPECT_NE(notes.find("x.png: not named finger_impression"), std::string::npos);
    EXPECT_NE(notes.find("1 RAW files left out: they need --size"), std::string::npos);

    // With RAW allowed, 12_2.600.raw joins the six others; its name still gives finger 12,
    // impression 2, because parsing stops at the first dot.
    const ImageSet with_raw = scan_image_folder(dir.path(), true);
    ASSERT_TRUE(with_raw.ok());
    EXPECT_EQ(with_raw.images.size(), 7u);
}

TEST(ImageFolder, RefusesTwoFilesOfOneImpressionAndMissingFolders) {
    TempFolder dir;
    dir.touch("101_1.png");
    dir.touch("101_1.600.raw");
    // Both names parse to finger 101, impression 1. RAW has to be allowed here, as otherwise the
    // second file is skipped before the clash is looked for.
    const ImageSet set = scan_image_folder(dir.path(), true);
    EXPECT_FALSE(set.ok());
    EXPECT_NE(set.error.find("the same finger and impression"), std::string::npos) << set.error;
    EXPECT_TRUE(set.images.empty());

    TempFolder tabbed("_tabbed");
    tabbed.touch("101_1.png");
    // The name itself parses, as finger "my\tprint" and impression 1, so it is the later path
    // check that refuses the set.
    tabbed.touch("my\tprint_1.png");
    EXPECT_NE(scan_image_folder(tabbed.path(), false).error.find("a path with a tab"), std::string::npos);

    const ImageSet missing = scan_image_folder(dir.path() / "nowhere", false);
    EXPECT_NE(missing.error.find("not a folder"), std::string::npos);
}

// thumb is listed first, so both of its images lead although c.png comes after the first index
// line. The list also covers a path with a blank in it, an absolute path that is not joined to the
// folder, and a last line with outer blanks and a Windows line end.
TEST(ImageList, FingersInFirstSeenOrderImpressionsAsListed) {
    TempFolder dir;
    dir.touch("list.txt",
              "# capture session 1\n"
              "b.png  thumb\n"
              "\n"
              "sub/my image.png\tindex\n"
              "/abs/c.png thumb\n"
              "  d.png index  \r\n");
    const ImageSet set = read_image_list(dir.path() / "list.txt");
    ASSERT_TRUE(set.ok()) << set.error;
    ASSERT_EQ(set.images.size(), 4u);
    EXPECT_EQ(set.images[0].path, dir.path() / "b.png");
    EXPECT_EQ(set.images[1].path, fs::path("/abs/c.png"));
    EXPECT_EQ(set.images[2].path, dir.path() / "sub/my image.png");
    EXPECT_EQ(set.images[3].path, dir.path() / "d.png");
    EXPECT_EQ(set.images[0].finger, "thumb");
    EXPECT_EQ(set.images[2].finger, "index");
    EXPECT_EQ(set.images[0].impression, 0);
    EXPECT_EQ(set.images[1].impression, 1);
}

// The second case is refused because both paths normalise to the same one. The third splits at its
// last blank into the path "a\tb.png" and finger 1; paths are checked only after the whole list is
// read, so that message gives the path and no line number.
TEST(ImageList, BadListsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"a.png 1\nlonely\n", "list.txt:2: expected an image path and a finger id"},
        {"a.png 1\n./a.png 2\n", "list.txt:2: " /* then the path */},
        {"a\tb.png 1\n", "a path with a tab or line break cannot be kept"},
    };
    for (const Case& c : cases) {
        // Made anew in each round, so one case's list is gone before the next is written.
        TempFolder dir;
        dir.touch("list.txt", c.text);
        const ImageSet set = read_image_list(dir.path() / "list.txt");
        EXPECT_FALSE(set.ok());
        EXPECT_TRUE(set.images.empty());
        EXPECT_NE(set.error.find(c.error), std::string::npos) << set.error;
    }
    EXPECT_NE(read_image_list("/nonexistent/list.txt").error.find("cannot be opened"), std::string::npos);
}

// Makes n impressions, numbered from 1, for each finger in the order given, so an image's index
// follows from the counts before it.
std::vector<ImageEntry> fingers(const std::vector<std::pair<std::string, int>>& counts) {
    std::vector<ImageEntry> images;
    for (const auto& [finger, n] : counts)
        for (int i = 1; i <= n; ++i) images.push_back({finger + "_" + std::to_string(i) + ".png", finger, i});
    return images;
}

// Genuine pairs join all impressions of a finger: three for A, none for B, one for C. Without the
// all-impostors flag, only first impressions meet across fingers, here images 0, 3 and 4, which
// gives three pairs. The comparison also fixes the order, genuine pairs before impostors.
TEST(PairEnumeration, FollowsTheProtocol) {
    // A: 3 impressions (images 0..2), B: 1 (3), C: 2 (4, 5).
    const std::vector<ImageEntry> images = fingers({{"A", 3}, {"B", 1}, {"C", 2}});
    const std::vector<ImagePair> pairs = enumerate_pairs(images, false);
    std::vector<std::tuple<std::size_t, std::size_t, PairKind>> got;
    for (const ImagePair& p : pairs) got.emplace_back(p.a, p.b, p.kind);
    using K = PairKind;
    const std::vector<std::tuple<std::size_t, std::size_t, PairKind>> expected = {
        {0, 1, K::Genuine},  {0, 2, K::Genuine},  {1, 2, K::Genuine}, {4, 5, K::Genuine},
        {0, 3, K::Impostor}, {0, 4, K::Impostor}, {3, 4, K::Impostor}};
    EXPECT_EQ(got, expected);

    const std::vector<ImagePair> all = enumerate_pairs(images, true);
    std::size_t impostors = 0;
    for (const ImagePair& p : all) {
        EXPECT_LT(p.a, p.b);
        EXPECT_EQ(p.kind == PairKind::Genuine, images[p.a].finger == images[p.b].finger);
        impostors += p.kind == PairKind::Impostor;
    }
    // Every image meets every image of the other fingers once: A with B 3, A with C 6, B with C 2,
    // so 11 in all.
    EXPECT_EQ(impostors, 3u * 1 + 3u * 2 + 1u * 2);
}

TEST(PairEnumeration, CompetitionCountsAndDegenerateSets) {
    std::vector<std::pair<std::string, int>> ten;
    for (int f = 101; f <= 110; ++f) ten.push_back({std::to_string(f), 8});
    struct Case {
        std::vector<std::pair<std::string, int>> counts;
        bool all;
        std::size_t genuine, impostor;
    };
    // Ten fingers of eight impressions give 10 * 28 = 280 genuine pairs and 10 * 9 / 2 = 45 pairs
    // of first impressions. With all impostors, each of the 80 images meets 72 of other fingers,
    // halved because each pair is counted from both ends: 2880. A single image or an empty set
    // gives no pairs.
    const Case cases[] = {
        {ten, false, 280, 45},
        {ten, true, 280, 80 * 72 / 2},
        {{{"A", 1}}, false, 0, 0},
        {{{"A", 1}, {"B", 1}}, false, 0, 1},
        {{}, false, 0, 0},
    };
    for (const Case& c : cases) {
        std::size_t genuine = 0, impostor = 0;
        for (const ImagePair& p : enumerate_pairs(fingers(c.counts), c.all))
            ++(p.kind == PairKind::Genuine ? genuine : impostor);
        EXPECT_EQ(genuine, c.genuine);
        EXPECT_EQ(impostor, c.impostor);
    }
}

}  // namespace
}  // namespace eval
