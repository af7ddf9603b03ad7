/*
 * Checks the configuration parser with good and bad device lists, image folders and environment
 * variables. The folder tests work in a scratch directory made anew for each test. The variable
 * tests change the environment of the whole process, so they unset what they set before going on.
 */
#include "virtual_scanner/virtual_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace virtual_scanner {
namespace {

namespace fs = std::filesystem;

TEST(DeviceList, ParsesIndexKindPairs) {
    std::string error;
    auto devices = parse_device_list("0:7,3:1", error);
    ASSERT_TRUE(devices) << error;
    EXPECT_EQ(*devices, (std::map<int, int>{{0, 7}, {3, 1}}));
    devices = parse_device_list("9:255", error);
    ASSERT_TRUE(devices) << error;
    // The highest index and the highest kind that are accepted.
    EXPECT_EQ(*devices, (std::map<int, int>{{9, 255}}));
}

TEST(DeviceList, MalformedListsAreRefusedWithAReason) {
    // Several of these fail only because the whole number text must be used up: "0:7;3:1" splits
    // at its first colon and leaves "7;3:1" as the kind. "-1:7" does parse, but falls below the
    // range.
    const char* bad[] = {"", "0", "0:", ":7", "0:7,", ",0:7", "0:7,,3:1", "10:7", "-1:7",
                         "0:256", "0:7,0:1", "a:7", "0:7x", "0 :7", "0:7;3:1"};
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(parse_device_list(text, error)) << "'" << text << "'";
        EXPECT_NE(error.find("TVSENS_VIRTUAL_DEVICES"), std::string::npos) << "'" << text << "'";
    }
}

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests running side by side out of each other's folders.
        dir_ = fs::temp_directory_path() /
               ("tvf_vcfg_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // One byte is enough, since the listing goes by extension and never opens the files.
    void touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
    fs::path dir_;
};

TEST_F(ScratchFolder, ImageFolderListsImagesByNameOnly) {
    touch("b.png");
    touch("a.RAW");
    touch("c.bmp");
    touch("notes.txt");
    touch("d.jpg");
    fs::create_directories(dir_ / "e.png");  // a folder, not an image
    std::string error;
    auto files = list_image_folder(dir_.string(), error);
    ASSERT_TRUE(files) << error;
    // "a.RAW" shows that the extension is matched without regard to case while the path keeps its
    // spelling.
    EXPECT_EQ(*files, (std::vector<std::string>{(dir_ / "a.RAW").string(), (dir_ / "b.png").string(),
                                                (dir_ / "c.bmp").string()}));
}

TEST_F(ScratchFolder, ImageFolderWithoutImagesOrMissingIsAnError) {
    touch("readme.txt");
    std::string error;
    EXPECT_FALSE(list_image_folder(dir_.string(), error));
    EXPECT_NE(error.find("holds no"), std::string::npos) << error;
    EXPECT_FALSE(list_image_folder((dir_ / "missing").string(), error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

TEST(VirtualConfig, EachBadVariableNamesItself) {
    struct Case {
        const char* variable;
        const char* value;
    };
    const Case cases[] = {
        {"TVSENS_VIRTUAL_DEVICES", "0:7,"},
        {"TVSENS_VIRTUAL_SEED", "-3"},
        {"TVSENS_VIRTUAL_SEED", "12abc"},
        {"TVSENS_VIRTUAL_FINGER", "10"},
        {"TVSENS_VIRTUAL_FRAME_MS", "0"},
        {"TVSENS_VIRTUAL_IMAGES", "/nonexistent/tvf/images"},
    };
    for (const Case& c : cases) {
        setenv(c.variable, c.value, 1);
        std::string error;
        EXPECT_FALSE(read_virtual_config(error)) << c.variable << "=" << c.value;
        EXPECT_NE(error.find(c.variable), std::string::npos) << error;
        // Left set, this value could be the one reported in the next case, because reading stops
        // at the first bad variable.
        unsetenv(c.variable);
    }
    std::string error;
    setenv("TVSENS_VIRTUAL_SEED", "42", 1);
    setenv("TVSENS_VIRTUAL_FINGER", "6", 1);
    auto config = read_virtual_config(error);
    // Unset before the assertion, which would leave the test early and let the values reach later
    // tests.
    unsetenv("TVSENS_VIRTUAL_SEED");
    unsetenv("TVSENS_VIRTUAL_FINGER");
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->seed, 42u);
    EXPECT_EQ(config->forced_finger, 6);
    // The device list was not set, so the default must still be there.
    EXPECT_EQ(config->devices, (std::map<int, int>{{0, 7}}));
}

}  // namespace
}  // namespace virtual_scanner
