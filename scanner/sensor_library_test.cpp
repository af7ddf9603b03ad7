#include "scanner/sensor_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace scanner {
namespace {

namespace fs = std::filesystem;

std::string library_file(const char* target) { return std::string("lib") + target + ".so"; }

// Keeps one of the test libraries resident while a SensorLibrary loads and frees it, so that
// its call record and object count outlive the loader's dlclose.
class ResidentLibrary {
public:
    explicit ResidentLibrary(const std::string& path)
        : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~ResidentLibrary() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    bool ok() const { return handle_ != nullptr; }
    std::string calls() const {
        auto fn = reinterpret_cast<const char* (*)()>(dlsym(handle_, "test_sensor_calls"));
        return fn();
    }
    void clear_calls() const {
        reinterpret_cast<void (*)()>(dlsym(handle_, "test_sensor_clear_calls"))();
    }
    int live_objects() const {
        return reinterpret_cast<int (*)()>(dlsym(handle_, "test_sensor_live_objects"))();
    }

private:
    void* handle_;
};

TEST(SensorLibraryCandidates, OwnFolderFirstThenLoaderSearchNeverTheCurrentDirectory) {
    struct Case {
        const char* own_dir;
        const char* file;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"/opt/tavolaf/lib", "libtvsens05.so", {"/opt/tavolaf/lib/libtvsens05.so", "libtvsens05.so"}},
        {"", "libtvsens05.so", {"libtvsens05.so"}},
        // A relative folder would be resolved against the current directory.
        {"lib", "libtvsens05.so", {"libtvsens05.so"}},
        {"/opt/tavolaf/lib", "./libtvsens05.so", {}},
        {"/opt/tavolaf/lib", "sub/libtvsens05.so", {}},
        {"/opt/tavolaf/lib", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sensor_library_candidates(c.own_dir, c.file), c.expected)
            << "own dir '" << c.own_dir << "', file '" << c.file << "'";
}

TEST(SensorLibraryCandidates, OwnFolderIsLibBesideTheExecutablesFolder) {
    // The test executables live in build/tests, as the station lives in build/bin.
    EXPECT_EQ(fs::weakly_canonical(own_library_dir()), fs::weakly_canonical(TVF_LIBRARY_DIR));
}

TEST(SensorLibraryLoad, ResultsOfBrokenLibrariesLeaveNothingLoaded) {
    struct Case {
        const char* target;
        int expected;
    };
    const Case cases[] = {
        {"tvf_c_sensor_not_built", kNoLibrary},
        {"tvf_c_sensor_no_create", kNoExport},
        {"tvf_c_sensor_no_destroy", kNoExport},
        {"tvf_c_sensor_factory_fails", kFactoryFailed},
        {"tvf_c_sensor_no_object", kFactoryFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ResidentLibrary resident(std::string(TVF_LIBRARY_DIR) + "/" + library_file(c.target));
        SensorLibrary library(library_file(c.target));
        EXPECT_EQ(library.Load(), c.expected);
        EXPECT_FALSE(library.loaded());
        EXPECT_EQ(library.sensor(), nullptr);
        EXPECT_TRUE(library.loaded_path().empty());
        EXPECT_EQ(library.FindExport("test_sensor_calls"), nullptr);
        // The factory that made an object and then said no gets it destroyed again.
        if (resident.ok()) {
            EXPECT_EQ(resident.live_objects(), 0);
        }
        library.Unload();  // harmless after a failed load
    }
}

TEST(SensorLibraryLoad, RepeatedLoadAndUnloadKeepOneObject) {
    const std::string path = std::string(TVF_LIBRARY_DIR) + "/" + library_file("tvf_c_sensor");
    ResidentLibrary resident(path);
    ASSERT_TRUE(resident.ok());
    resident.clear_calls();
    {
        SensorLibrary library(library_file("tvf_c_sensor"));
        ASSERT_EQ(library.Load(), kLoaded);
        ISensor* first = library.sensor();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(library.loaded_path(), path);
        EXPECT_EQ(library.Load(), kLoaded);
        EXPECT_EQ(library.sensor(), first);
        EXPECT_EQ(resident.live_objects(), 1);

        library.Unload();
        library.Unload();
        EXPECT_FALSE(library.loaded());
        EXPECT_EQ(resident.live_objects(), 0);

        ASSERT_EQ(library.Load(), kLoaded);
        EXPECT_EQ(resident.live_objects(), 1);
    }  // the destructor unloads
    EXPECT_EQ(resident.live_objects(), 0);
    EXPECT_EQ(resident.calls(), "Create;Destroy;Create;Destroy;");
}

// The loader reads LD_LIBRARY_PATH once, when a process starts; so each case runs in a fresh
// process of this test (the "threadsafe" death-test style re-executes the binary) that
// inherits the search path the case sets, whatever the environment the test was started in.
void expect_loaded_in_fresh_process(const char* search_path, const char* file, bool found) {
    const char* previous = std::getenv("LD_LIBRARY_PATH");
    const std::string kept = previous != nullptr ? previous : "";
    if (search_path != nullptr) {
        ::setenv("LD_LIBRARY_PATH", search_path, 1);
    } else {
        ::unsetenv("LD_LIBRARY_PATH");
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SensorLibrary library(file);
            const bool loaded = library.Load() == kLoaded && library.loaded_path() == file;
            std::fputs(loaded ? "loaded" : "not loaded", stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), found ? "^loaded$" : "^not loaded$");
    if (previous != nullptr) {
        ::setenv("LD_LIBRARY_PATH", kept.c_str(), 1);
    } else {
        ::unsetenv("LD_LIBRARY_PATH");
    }
}

TEST(SensorLibraryLoad, LoaderSearchPathIsTheFallback) {
    // Not in the station's folder: found only when LD_LIBRARY_PATH names its folder.
    const std::string file = library_file("tvf_c_sensor_elsewhere");
    const std::string elsewhere = std::string(TVF_LIBRARY_DIR) + "/elsewhere";
    expect_loaded_in_fresh_process(elsewhere.c_str(), file.c_str(), true);
    expect_loaded_in_fresh_process(nullptr, file.c_str(), false);
    expect_loaded_in_fresh_process(TVF_LIBRARY_DIR, file.c_str(), false);
}

TEST(SensorLibraryLoad, CurrentDirectoryIsNeverSearched) {
    const fs::path previous = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("tvf_cwd_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(std::string(TVF_LIBRARY_DIR) + "/" + library_file("tvf_c_sensor"),
                  dir / library_file("tvf_c_sensor_in_cwd"), fs::copy_options::overwrite_existing);
    fs::current_path(dir);
    SensorLibrary library(library_file("tvf_c_sensor_in_cwd"));
    const int result = library.Load();
    fs::current_path(previous);
    fs::remove_all(dir);
    EXPECT_EQ(result, kNoLibrary);
}

// What the callback saw, byte for byte.
struct CallbackRecord {
    std::vector<std::uint32_t> qualities;
    std::vector<std::int32_t> statuses;
    std::vector<std::uint8_t> first_pixels;
    std::vector<int> answers{kAnswerContinue, kAnswerStop};
    const std::uint8_t* image = nullptr;
};

int record_frame(void* context, const CaptureProgress* info) {
    auto* record = static_cast<CallbackRecord*>(context);
    // Read the fields at their byte offsets, as the library wrote them.
    std::uint32_t quality;
    std::int32_t status;
    std::memcpy(&quality, reinterpret_cast<const std::uint8_t*>(info) + 8, 4);
    std::memcpy(&status, reinterpret_cast<const std::uint8_t*>(info) + 12, 4);
    EXPECT_EQ(quality, info->quality);
    EXPECT_EQ(status, info->status);
    record->qualities.push_back(quality);
    record->statuses.push_back(status);
    record->first_pixels.push_back(record->image[0]);
    const std::size_t n = record->qualities.size() - 1;
    return n < record->answers.size() ? record->answers[n] : kAnswerContinue;
}

// The station's calls, in its orders. A C library's object has no C++ type information
// behind its table, so the sanitizer's dynamic-type check of virtual calls cannot apply here.
__attribute__((no_sanitize("vptr"))) void drive_like_the_station(ISensor* sensor) {
    // Probing: Open each index, Close after each success (the library has device 3 only).
    std::vector<int> found;
    for (int i = kFirstDeviceIndex; i <= kLastDeviceIndex; ++i) {
        if (sensor->Open(i, kOpenFlags) == 0) {
            found.push_back(i);
            sensor->Close();
        }
    }
    EXPECT_EQ(found, std::vector<int>{3});

    // Initialising.
    sensor->Close();
    ASSERT_EQ(sensor->Open(3, kOpenFlags), 0);
    sensor->Prepare(kPrepareArgument);
    sensor->Control(kControlCommand, 0, 0, nullptr, 0, nullptr);
    SensorInfo info{};
    EXPECT_EQ(sensor->QueryInfo(&info), 0);
    EXPECT_EQ(info.bytes[255], 0xAB);
    EXPECT_TRUE(is_roll_capable(sensor->GetDeviceKind()));

    // One capture; the second frame's answer stops it.
    std::vector<std::uint8_t> image(kImageBytes, 255);
    CallbackRecord record;
    record.image = image.data();
    int window = 0;
    sensor->SetOption(kOptionRolled, 1);
    sensor->SetCallback(kCallbackKind, record_frame, &record);
    EXPECT_EQ(sensor->Capture(image.data(), 10000, &window, kCaptureModeArgument), kCaptureStopped);
    sensor->SetCallback(kCallbackKind, nullptr, nullptr);

    EXPECT_EQ(record.qualities, (std::vector<std::uint32_t>{20, 40}));
    EXPECT_EQ(record.statuses, (std::vector<std::int32_t>{kFrameLive, kFrameLive}));
    EXPECT_EQ(record.first_pixels, (std::vector<std::uint8_t>{10, 20}));
    EXPECT_EQ(image[kImageBytes - 1], 20);
}

TEST(SensorLibraryPositions, StationDrivesAPlainCLibrary) {
    const std::string path = std::string(TVF_LIBRARY_DIR) + "/" + library_file("tvf_c_sensor");
    ResidentLibrary resident(path);
    ASSERT_TRUE(resident.ok());
    SensorLibrary library(library_file("tvf_c_sensor"));
    ASSERT_EQ(library.Load(), kLoaded);
    resident.clear_calls();
    drive_like_the_station(library.sensor());

    std::string expected;
    for (int i = 0; i <= 9; ++i) expected += "Open(" + std::to_string(i) + ",0);" + (i == 3 ? "Close;" : "");
    expected +=
        "Close;Open(3,0);Prepare(1);Control(261,0,0,null,0,null);QueryInfo;GetDeviceKind;"
        "SetOption(155,1);SetCallback(2,set);Capture(10000,window,100);answer0;answer54;"
        "SetCallback(2,null);";
    EXPECT_EQ(resident.calls(), expected);  // no "trap": no placeholder position was reached
}

}  // namespace
}  // namespace scanner
