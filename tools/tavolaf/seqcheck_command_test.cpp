// tavolaf seqcheck over folders made from real prints: fingers 101..110 of FVC2002 DB1_B, the
// first impression as each slot's flat and the second as its roll.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "images/finger_position.h"
#include "images/grey_image_io.h"
#include "session_files.h"
#include "tools/tavolaf/testing/command_test.h"

namespace {

namespace fs = std::filesystem;
using tavolaf::testing::CommandRun;

const fs::path kPrints = fs::path(TVF_SHARED_DATA_DIR) / "data" / "FVC2002_DB1_B";

// Slot 0 (Right Little) gets finger 101, slot 9 (Left Little) finger 110.
fs::path print_of(int slot, images::ImageKind kind) {
    // Slot 6 as a flat gives 107_1.png, as a roll 107_2.png: two different impressions of one
    // finger, so agreement is tested on real variation and not on identical pictures.
    return kPrints / (std::to_string(101 + slot) + (kind == images::ImageKind::Flat ? "_1.png" : "_2.png"));
}

class SeqcheckCommand : public tavolaf::testing::CommandTest {
protected:
    // A skip raised in SetUp keeps the test body from running, so a machine without the prints
    // reports these tests as skipped and not as failed. Only the first flat is looked for.
    void SetUp() override {
        CommandTest::SetUp();
        if (!fs::exists(print_of(0, images::ImageKind::Flat))) GTEST_SKIP() << "real prints not found in " << kPrints;
    }
    // Puts the subcommand's name in front, so the tests list only its own arguments.
    CommandRun run(const std::vector<std::string>& args) { return run_tavolaf("seqcheck", args); }

    // The session with each slot's flat and roll under "Right Index_flat.png"-style names.
    fs::path session(const std::string& name) {
        // fs::copy_file throws when the target exists, so a test that wants two sessions has to
        // give them different names, as BadInputExitsTwo does.
        const fs::path dir = dir_ / name;
        fs::create_directories(dir);
        for (int slot = 0; slot < images::kFingerCount; ++slot)
            for (const images::ImageKind kind : {images::ImageKind::Flat, images::ImageKind::Roll})
                fs::copy_file(print_of(slot, kind), dir / file(slot, kind));
        return dir;
    }
    // Builds the name from the station's label, space included, so each session also exercises the
    // folding of labels. The tests use it to find the file they want to spoil or swap.
    static std::string file(int slot, images::ImageKind kind) {
        return std::string(images::kFingerLabels[static_cast<std::size_t>(slot)]) +
               (kind == images::ImageKind::Flat ? "_flat.png" : "_roll.png");
    }
};

// Twenty prints of ten fingers at the default level: no finger may disagree with itself and no two
// slots may match. Standard error is checked too, so a stray notice would fail the test.
TEST_F(SeqcheckCommand, CleanSessionSaysNothing) {
    const CommandRun r = run({session("clean").string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// A blank roll cannot be compared: told, but not a fault of the sequence.
TEST_F(SeqcheckCommand, CannotTellIsToldButIsNoFault) {
    const fs::path dir = session("blank");
    // The same name as the session's good roll, so the write below replaces it and the slot still
    // has both kinds. A roll that was absent would give another finding and exit code 1.
    const fs::path roll = dir / file(images::LeftRing, images::ImageKind::Roll);
    // 388 x 374 = 145112 pixels, all white, hence no ridges from which to take minutiae.
    const std::vector<std::uint8_t> white(388 * 374, 255);
    // The writer returns an empty string on success. Stopping here matters, since otherwise the
    // good roll might still be in place and the output would mislead.
    ASSERT_EQ(images::write_png_grey(roll, white, 388, 374), "");
    const CommandRun r = run({dir.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, (dir / "Left Ring_flat.png").string() + "\t" + roll.string() +
                         "\tLeft Ring: cannot tell (too few minutiae)\n");
}

// One mistake by the operator shows up twice over: each of the two fingers disagrees with its own
// roll, and each flat matches the roll in the other slot.
TEST_F(SeqcheckCommand, SwappedRollsAreTold) {
    const fs::path dir = session("swapped");
    const fs::path right = dir / file(images::RightIndex, images::ImageKind::Roll);
    const fs::path left = dir / file(images::LeftIndex, images::ImageKind::Roll);
    // The swap goes through a third name because renaming straight onto an existing file would
    // replace it and lose one of the rolls. t.png is gone again before the check; left behind, it
    // would be refused as not named by slot.
    fs::rename(right, dir / "t.png");
    fs::rename(left, right);
    fs::rename(dir / "t.png", left);
    // These are names, not contents: after the swap the file called Right Index_roll.png holds the
    // left index finger.
    const std::string ri_flat = (dir / "Right Index_flat.png").string(), ri_roll = right.string();
    const std::string li_flat = (dir / "Left Index_flat.png").string(), li_roll = left.string();
    const CommandRun r = run({dir.string(), "--level", "5"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    // Both disagreements come before both cross matches. Within a cross match the lower slot,
    // Right Index, is the first print, so its file stands in the first column.
    EXPECT_EQ(r.out, ri_flat + "\t" + ri_roll + "\tRight Index: flat and roll do not agree\n" +
                         li_flat + "\t" + li_roll + "\tLeft Index: flat and roll do not agree\n" +
                         ri_flat + "\t" + li_roll +
                         "\tRight Index flat matches Left Index roll: same finger in two slots?\n" +
                         ri_roll + "\t" + li_flat +
                         "\tRight Index roll matches Left Index flat: same finger in two slots?\n");
}

TEST_F(SeqcheckCommand, MissingRollAndStandardNames) {
    // The names tavolaf an2k images writes, one roll left out, a file of another kind beside.
    const fs::path dir = dir_ / "standard";
    fs::create_directories(dir);
    // Indexed by station slot, giving the standard position: slot 0 (Right Little) is 5, slot 3
    // (Right Index) is 2, slot 4 (Right Thumb) is 1. The right hand runs backwards, while the left
    // runs on from 6.
    const int positions[] = {5, 4, 3, 2, 1, 6, 7, 8, 9, 10};  // by slot
    for (int slot = 0; slot < images::kFingerCount; ++slot) {
        char name[32];
        std::snprintf(name, sizeof name, "%02d_plain.png", positions[slot]);
        fs::copy_file(print_of(slot, images::ImageKind::Flat), dir / name);
        // Comes after the flat was copied, so the left thumb has a flat and no roll. Skipping both
        // would make it a finger that was not captured, which is no finding.
        if (slot == images::LeftThumb) continue;
        std::snprintf(name, sizeof name, "%02d_rolled.png", positions[slot]);
        fs::copy_file(print_of(slot, images::ImageKind::Roll), dir / name);
    }
    // The folder reader filters by image format before it looks at names, so a text file is passed
    // over and not refused as misnamed.
    std::ofstream(dir / "notes.txt") << "left thumb bandaged";
    const CommandRun r = run({dir.string()});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    // The flat keeps its own name, 06_plain.png, and "-" fills the column of the roll that is not
    // there. Unlike "cannot tell", a missing roll is a fault and exits with 1.
    EXPECT_EQ(r.out, (dir / "06_plain.png").string() + "\t-\tLeft Thumb: roll missing\n");
}

// A transaction made by tavolaf an2k (WSQ at 0.75) is checked as its images are, and the
// folder that tavolaf an2k images writes from it gives the same findings.
TEST_F(SeqcheckCommand, TransactionsAndTheirImages) {
    const int positions[] = {5, 4, 3, 2, 1, 6, 7, 8, 9, 10};  // by slot
    // ASSERT_EQ needs a function returning void, which this lambda is. A failed assertion leaves
    // only the lambda; the test itself goes on.
    auto make = [&](const fs::path& file, bool swap_index_rolls) {
        std::vector<std::string> args = {"make", file.string(), "--wsq"};
        for (int slot = 0; slot < images::kFingerCount; ++slot) {
            // Only the source picture is exchanged; the position written to the record stays that
            // of the slot, as when an operator rolls the wrong finger.
            int roll_of = slot;
            if (swap_index_rolls && slot == images::RightIndex) roll_of = images::LeftIndex;
            if (swap_index_rolls && slot == images::LeftIndex) roll_of = images::RightIndex;
            const std::string pos = std::to_string(positions[slot]);
            // Flat before roll, slot by slot: the record numbers worked out further down depend on
            // this order.
            args.push_back(pos + ":plain:" + print_of(slot, images::ImageKind::Flat).string());
            args.push_back(pos + ":rolled:" + print_of(roll_of, images::ImageKind::Roll).string());
        }
        const CommandRun r = run_tavolaf("an2k", args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
    };
    const fs::path clean = dir_ / "clean.an2", swapped = dir_ / "swapped.an2";
    make(clean, false);
    make(swapped, true);
    CommandRun r = run({clean.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");

    // Records 3.. are the images in argument order: slot s's flat is 3 + 2s, its roll 4 + 2s.
    auto rec = [&](int n) { return swapped.string() + " record " + std::to_string(n); };
    // Right Index is slot 3, so its flat is record 3 + 6 = 9 and its roll record 10; Left Index is
    // slot 6, giving records 15 and 16.
    const std::string ri_flat = rec(3 + 2 * images::RightIndex), ri_roll = rec(4 + 2 * images::RightIndex);
    const std::string li_flat = rec(3 + 2 * images::LeftIndex), li_roll = rec(4 + 2 * images::LeftIndex);
    r = run({swapped.string()});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.out, ri_flat + "\t" + ri_roll + "\tRight Index: flat and roll do not agree\n" +
                         li_flat + "\t" + li_roll + "\tLeft Index: flat and roll do not agree\n" +
                         ri_flat + "\t" + li_roll +
                         "\tRight Index flat matches Left Index roll: same finger in two slots?\n" +
                         ri_roll + "\t" + li_flat +
                         "\tRight Index roll matches Left Index flat: same finger in two slots?\n");

    // The round trip: images written out of the swapped transaction must be read back into the
    // same slots and kinds, which ties the names one command writes to those the other accepts.
    const fs::path out = dir_ / "images";
    ASSERT_EQ(run_tavolaf("an2k", {"images", swapped.string(), "-o", out.string()}).exit_code, 0);
    r = run({out.string()});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    const std::string ri = (out / "02_plain.png").string(), ri_r = (out / "02_rolled.png").string();
    const std::string li = (out / "07_plain.png").string(), li_r = (out / "07_rolled.png").string();
    // The same four findings in the same order as from the transaction; only the names of the
    // sources differ.
    EXPECT_EQ(r.out, ri + "\t" + ri_r + "\tRight Index: flat and roll do not agree\n" + li + "\t" + li_r +
                         "\tLeft Index: flat and roll do not agree\n" + ri + "\t" + li_r +
                         "\tRight Index flat matches Left Index roll: same finger in two slots?\n" + ri_r + "\t" +
                         li + "\tRight Index roll matches Left Index flat: same finger in two slots?\n");
}

TEST_F(SeqcheckCommand, BadInputExitsTwo) {
    const fs::path twice = session("twice");
    // The folder already holds Right Index_flat.png, and 02_plain.png names the same slot and kind
    // in the other form. Both forms must count as one print for the clash to be seen.
    fs::copy_file(print_of(3, images::ImageKind::Flat), twice / "02_plain.png");
    const fs::path misnamed = session("misnamed");
    // Without an underscore there is no kind word to read, so the name is refused even though the
    // picture itself is good.
    fs::copy_file(print_of(3, images::ImageKind::Flat), misnamed / "thumb.png");
    const fs::path broken = session("broken");
    // The name is valid and only the content is bad, so this reaches the image reader and not the
    // check of names.
    std::ofstream(broken / "Left Ring_roll.png", std::ios::trunc) << "not a png";
    fs::create_directories(dir_ / "empty");
    std::ofstream(dir_ / "file.an2") << "not a transaction";
    // Begins with 1.001: and so passes the quick test that file.an2 fails, and the parser has to
    // refuse it. The literal is split because a hex escape takes in every hex digit after it:
    // unsplit, the 1 of 1.002 would become part of \x1d.
    std::ofstream(dir_ / "cut.an2") << "1.001:17\x1d" "1.002:0500\x1d";
    // Arguments paired with a piece of the expected message. Pieces and not whole texts, because
    // the messages hold the temporary folder's path.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{twice.string()}, "two images of Right Index flat"},
        {{misnamed.string()}, "thumb.png' is not named by slot"},
        {{broken.string()}, "Left Ring_roll.png"},
        {{(dir_ / "empty").string()}, "no images in"},
        {{(dir_ / "missing").string()}, "no such folder or file"},
        {{(dir_ / "file.an2").string()}, "is not an ANSI/NIST-ITL transaction"},
        {{(dir_ / "cut.an2").string()}, "cut.an2': "},
        {{twice.string(), "--level", "10"}, "bad level '10'"},
        {{}, "no folder or file"},
    };
    for (const auto& [args, message] : cases) {
        const CommandRun r = run(args);
        EXPECT_EQ(r.exit_code, 2) << message;
        // A refused input must print no findings, not even for the prints that were good.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
}

// Needs no files and does not use the fixture, so it runs even where the real prints are absent.
TEST(SeqcheckNames, SlotAndKindFromFileNames) {
    using images::ImageKind;
    struct Case {
        const char* name;
        // Empty when the name has to be refused.
        std::optional<std::pair<ImageKind, int>> slot;
    };
    // The refused names each break one rule: 00 and 11 are no finger positions, 2 has one digit
    // and is no label, slap is no kind, and the 0 at the end of 02_plain_0 does not count as a
    // further image's number.
    const Case cases[] = {
        {"02_plain.png", std::pair{ImageKind::Flat, images::RightIndex}},
        {"07_rolled.png", std::pair{ImageKind::Roll, images::LeftIndex}},
        {"01_plain_2.wsq", std::pair{ImageKind::Flat, images::RightThumb}},
        {"10_rolled_3.png", std::pair{ImageKind::Roll, images::LeftLittle}},
        {"05_PLAIN.PNG", std::pair{ImageKind::Flat, images::RightLittle}},
        {"RightIndex_flat.png", std::pair{ImageKind::Flat, images::RightIndex}},
        {"right-index_roll.png", std::pair{ImageKind::Roll, images::RightIndex}},
        {"Left Little_roll.bmp", std::pair{ImageKind::Roll, images::LeftLittle}},
        {"LEFT_THUMB_FLAT.tif", std::pair{ImageKind::Flat, images::LeftThumb}},
        {"00_plain.png", std::nullopt},
        {"11_plain.png", std::nullopt},
        {"2_plain.png", std::nullopt},
        {"02_slap.png", std::nullopt},
        {"RightIndex.png", std::nullopt},
        {"RightPinky_flat.png", std::nullopt},
        {"_flat.png", std::nullopt},
        {"02_plain_0.png", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<tavolaf::SlotName> got = tavolaf::slot_of_file_name(c.name);
        // Stops the test on a mismatch, so that the lines below never read a slot from an empty
        // result or an empty expectation.
        ASSERT_EQ(got.has_value(), c.slot.has_value()) << c.name;
        if (!got) continue;
        EXPECT_EQ(got->kind, c.slot->first) << c.name;
        EXPECT_EQ(got->slot, c.slot->second) << c.name;
    }
    EXPECT_EQ(tavolaf::position_file_stem(2, false), "02_plain");
    EXPECT_EQ(tavolaf::position_file_stem(10, true), "10_rolled");
}

}  // namespace
