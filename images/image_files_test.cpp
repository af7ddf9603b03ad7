/*
 * These tests pin down the image writers through the files they leave on disk: exact bytes,
 * permission modes, link handling and the system's reason when a write fails. The fixture gives
 * each test an empty scratch folder and a 600 x 600 pattern. Tests write there, read back through
 * small helpers, and count folder entries to show that no temporary file remains. Several tests
 * change process-wide state such as the umask, a resource limit or a signal handler, and put it
 * back before going on. The save-target rule is tested apart, from a table of names.
 */
#include "images/image_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace images {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty vector rather than an error, so a missing file
// shows up as a failed size or content comparison.
std::vector<std::uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes little-endian, the BMP byte order: 88 2 0 0 gives 88 + 2 * 256 = 600. The top
// byte is widened to unsigned first, because shifting a value of 128 or more by 24 would not fit
// an int.
std::uint32_t u32(const std::vector<std::uint8_t>& f, int at) {
    return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<std::uint32_t>(f[at + 3]) << 24;
}

class ImageFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps parallel test processes apart. Tests in one process reuse the same
        // name, so the entry counts rely on TearDown having removed the folder.
        dir_ = fs::temp_directory_path() / ("tvf_image_files_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        image_.resize(600 * 600);
        // The low byte of x ^ y makes rows and columns differ, so flipped or swapped rows are
        // noticed: the top row starts with 0, the bottom row with 599 & 255 = 87.
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 600; ++x) image_[y * 600 + x] = static_cast<std::uint8_t>(x ^ y);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    std::vector<std::uint8_t> image_;
};

TEST_F(ImageFiles, BmpIsBottomUpGreyTriplesWithFixedHeader) {
    const fs::path path = dir_ / "print.bmp";
    ASSERT_TRUE(WriteBmp24(path, image_.data(), 600, 600));
    const auto f = read_file(path);
    // A row is 600 * 3 = 1800 bytes, already a multiple of four, so this size contains no padding.
    ASSERT_EQ(f.size(), 54u + 600u * 1800u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(u32(f, 2), f.size());
    EXPECT_EQ(u32(f, 10), 54u);
    EXPECT_EQ(u32(f, 14), 40u);
    EXPECT_EQ(u32(f, 18), 600u);
    EXPECT_EQ(u32(f, 22), 600u);
    EXPECT_EQ(f[26] | f[27] << 8, 1);
    EXPECT_EQ(f[28] | f[29] << 8, 24);
    for (int at = 30; at < 54; at += 4) EXPECT_EQ(u32(f, at), 0u) << at;
    // The first row in the file is the image's bottom row; each pixel is B = G = R = grey.
    const std::uint8_t bottom_left = image_[599 * 600];
    EXPECT_EQ(f[54], bottom_left);
    EXPECT_EQ(f[55], bottom_left);
    EXPECT_EQ(f[56], bottom_left);
    // The last row in the file is the image's top row, and pixel 5 starts 15 bytes into it.
    EXPECT_EQ(f[54 + 599 * 1800 + 3 * 5], image_[5]);
}

TEST_F(ImageFiles, BmpRowsArePaddedToFourBytes) {
    const std::uint8_t pixels[] = {77, 1, 2, 3, 4, 5};  // 3 x 2: stride 12, 3 padding bytes
    const auto f = encode_bmp24(pixels, 3, 2);
    ASSERT_EQ(f.size(), 54u + 24u);
    // Nine pixel bytes are rounded up to a stride of 12. The image's second row (3, 4, 5) comes
    // first in the file, and its padding must be zero.
    EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + 54, f.begin() + 66),
              (std::vector<std::uint8_t>{3, 3, 3, 4, 4, 4, 5, 5, 5, 0, 0, 0}));
    // Offset 66 is 54 + 12, the start of the second stored row, which holds the image's first row.
    EXPECT_EQ(f[66], 77);
}

TEST_F(ImageFiles, RawIsTheBytesAsInMemory) {
    const fs::path path = dir_ / "print.raw";
    ASSERT_TRUE(WriteRaw(path, image_.data(), 600, 600));
    EXPECT_EQ(read_file(path), image_);
}

// Counts direct children only, with a link or a folder as one entry, so a leftover temporary
// raises the number.
std::size_t entries(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST_F(ImageFiles, WriteFailureIsReportedAndLeavesTheOldFile) {
    const WriteResult missing =
        WriteBmp24((dir_ / "missing" / "print.bmp").string(), image_.data(), 600, 600);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.reason, "No such file or directory");
    EXPECT_FALSE(WriteRaw((dir_ / "missing" / "print.raw").string(), image_.data(), 600, 600));

    // A write that fails half-way keeps the old file whole, with no stray temporary. The file
    // size limit fails it for root as well, where a read-only folder would not.
    const fs::path path = dir_ / "old.raw";
    ASSERT_TRUE(WriteRaw(path.string(), image_.data(), 10, 10));
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit drops; keeping the hard limit lets an ordinary user raise the soft one
    // again.
    const rlimit small{4096, limit.rlim_max};
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write fails
    // with an error that the writer can report.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // 360000 bytes exceed the 4096 limit. The limit covers the whole process, so the result is
    // checked only after it has been lifted.
    const WriteResult too_large = WriteRaw(path.string(), image_.data(), 600, 600);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(too_large.ok);
    EXPECT_EQ(too_large.reason, "File too large");
    // The old content is the 10 x 10 write from before, the first 100 bytes of the pattern.
    EXPECT_EQ(read_file(path), std::vector<std::uint8_t>(image_.begin(), image_.begin() + 100));
    EXPECT_EQ(entries(dir_), 1u);

    // A folder under the chosen name stays a folder.
    fs::create_directory(dir_ / "folder.bmp");
    const WriteResult folder = WriteBmp24((dir_ / "folder.bmp").string(), image_.data(), 600, 600);
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(folder.reason, "Is a directory");
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.bmp"));
    EXPECT_EQ(entries(dir_), 2u);

    // A folder that cannot take the new file refuses it (root writes there anyway).
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    const WriteResult denied = WriteRaw(path.string(), image_.data(), 600, 600);
    // Write permission returns before the checks, so that TearDown can delete the folder whatever
    // they find.
    fs::permissions(dir_, fs::perms::owner_all);
    if (::geteuid() != 0) {
        EXPECT_FALSE(denied.ok);
        EXPECT_EQ(fs::file_size(path), 100u);
    }
    EXPECT_EQ(entries(dir_), 2u);
}

// The umask of one case, put back afterwards.
class Umask {
  public:
    // umask returns the mask it replaces, which is the only value the destructor needs. The mask
    // belongs to the whole process, so the object should live just as long as the writes under
    // test.
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

  private:
    mode_t previous_;
};

// The 07777 mask drops the file type bits and keeps the permissions with the set-id and sticky
// bits.
mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST_F(ImageFiles, NewFileGetsTheModeTheUmaskGives) {
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    // Each mode is 0666 without the umask's bits: 0666 with 027 removed leaves 0640.
    const Case cases[] = {{077, 0600}, {022, 0644}, {002, 0664}, {027, 0640}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.umask);
        const fs::path bmp = dir_ / "new.bmp", raw = dir_ / "new.raw", wsq = dir_ / "new.wsq";
        {
            const Umask mask(c.umask);
            ASSERT_TRUE(WriteBmp24(bmp.string(), image_.data(), 600, 600));
            ASSERT_TRUE(WriteRaw(raw.string(), image_.data(), 600, 600));
            ASSERT_TRUE(WriteFileBytes(wsq.string(), image_.data(), 1000));
        }
        EXPECT_EQ(mode_of(bmp), c.mode);
        EXPECT_EQ(mode_of(raw), c.mode);
        EXPECT_EQ(mode_of(wsq), c.mode);
        // Without the removal the next case would find an existing file and meet the rule that
        // keeps its mode.
        fs::remove(bmp);
        fs::remove(raw);
        fs::remove(wsq);
    }
}

TEST_F(ImageFiles, ExistingFileKeepsItsMode) {
    const Umask mask(022);  // would give 0644 to a new file
    // 0604 and 0660 differ from the 0644 of a new file in both directions, by bits missing and by
    // bits the umask would strip.
    for (const mode_t mode : {0600, 0640, 0604, 0660}) {
        SCOPED_TRACE(mode);
        const fs::path path = dir_ / "kept.raw";
        ASSERT_TRUE(WriteRaw(path.string(), image_.data(), 10, 10));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(WriteRaw(path.string(), image_.data(), 600, 600));
        EXPECT_EQ(mode_of(path), mode);
        EXPECT_EQ(read_file(path), image_);
        fs::remove(path);
    }

    // A read-only file is refused as a write in place would refuse it, and stays as it was;
    // root may write it, and then it stays read-only.
    const fs::path path = dir_ / "read_only.raw";
    ASSERT_TRUE(WriteRaw(path.string(), image_.data(), 10, 10));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const WriteResult written = WriteRaw(path.string(), image_.data(), 600, 600);
    EXPECT_EQ(mode_of(path), 0444u);
    if (::geteuid() == 0) {
        EXPECT_TRUE(written.ok);
        EXPECT_EQ(read_file(path), image_);
    } else {
        EXPECT_FALSE(written.ok);
        EXPECT_EQ(written.reason, "Permission denied");
        EXPECT_EQ(fs::file_size(path), 100u);
    }
    // The loop removed its own file each round, so only read_only.raw may remain.
    EXPECT_EQ(entries(dir_), 1u);
}

TEST_F(ImageFiles, SavingOntoALinkWritesItsTarget) {
    // The link and its target in different folders: the temporary belongs beside the target.
    const fs::path links = dir_ / "links", files = dir_ / "files";
    fs::create_directories(links);
    fs::create_directories(files);
    const fs::path target = files / "print.raw";
    ASSERT_TRUE(WriteRaw(target.string(), image_.data(), 10, 10));
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    fs::create_symlink(target, links / "absolute.raw");
    // A relative link resolves from the folder that holds it, not from the working directory; the
    // chained link adds a second hop.
    fs::create_symlink("../files/print.raw", links / "relative.raw");
    fs::create_symlink("relative.raw", links / "chained.raw");

    for (const char* name : {"absolute.raw", "relative.raw", "chained.raw"}) {
        SCOPED_TRACE(name);
        // Changing one byte gives every round new content, so a write that never reached the
        // target cannot pass on the bytes of the round before.
        image_[0] = static_cast<std::uint8_t>(image_[0] + 1);
        const Umask mask(022);
        ASSERT_TRUE(WriteRaw((links / name).string(), image_.data(), 600, 600));
        EXPECT_TRUE(fs::is_symlink(links / name));
        EXPECT_EQ(read_file(target), image_);
        EXPECT_EQ(mode_of(target), 0600u);
        EXPECT_EQ(entries(links), 3u);
        EXPECT_EQ(entries(files), 1u);
    }

    // A link to a file not there yet creates the file, with the mode a new file gets.
    fs::create_symlink("../files/fresh.bmp", links / "dangling.bmp");
    {
        const Umask mask(077);
        ASSERT_TRUE(WriteBmp24((links / "dangling.bmp").string(), image_.data(), 600, 600));
    }
    EXPECT_TRUE(fs::is_symlink(links / "dangling.bmp"));
    EXPECT_EQ(fs::file_size(files / "fresh.bmp"), 54u + 600u * 1800u);
    EXPECT_EQ(mode_of(files / "fresh.bmp"), 0600u);

    // A loop of links is refused, and nothing is written.
    fs::create_symlink("loop_b.raw", links / "loop_a.raw");
    fs::create_symlink("loop_a.raw", links / "loop_b.raw");
    const WriteResult loop = WriteRaw((links / "loop_a.raw").string(), image_.data(), 600, 600);
    EXPECT_FALSE(loop.ok);
    EXPECT_EQ(loop.reason, "Too many levels of symbolic links");
    // Three links to print.raw, the dangling one and the two of the loop make six.
    EXPECT_EQ(entries(links), 6u);
    EXPECT_EQ(entries(files), 2u);
}

TEST(SaveTarget, ExtensionAloneDecidesFormatAndName) {
    struct Case {
        const char* chosen;
        const char* path;
        ImageFileFormat format;
    };
    // Only the last extension counts, a dot in a folder name is ignored, and a name that merely
    // starts with a dot, like ".wsq", has no extension.
    const Case cases[] = {
        {"/tmp/print.bmp", "/tmp/print.bmp", ImageFileFormat::Bmp},
        {"/tmp/print.RAW", "/tmp/print.raw", ImageFileFormat::Raw},
        {"/tmp/print.txt", "/tmp/print.bmp", ImageFileFormat::Bmp},
        {"/tmp/finger.jpg", "/tmp/finger.bmp", ImageFileFormat::Bmp},
        {"/tmp/finger", "/tmp/finger.bmp", ImageFileFormat::Bmp},
        {"/tmp/a.b/finger", "/tmp/a.b/finger.bmp", ImageFileFormat::Bmp},
        {"/tmp/two.raw.bmp", "/tmp/two.raw.bmp", ImageFileFormat::Bmp},
        {"relative.Raw", "relative.raw", ImageFileFormat::Raw},
        {"/tmp/print.wsq", "/tmp/print.wsq", ImageFileFormat::Wsq},
        {"/tmp/print.WSQ", "/tmp/print.wsq", ImageFileFormat::Wsq},
        {"/tmp/print.wsq.txt", "/tmp/print.wsq.bmp", ImageFileFormat::Bmp},
        {"/tmp/.wsq", "/tmp/.wsq.bmp", ImageFileFormat::Bmp},
    };
    for (const Case& c : cases) {
        const SaveTarget t = resolve_save_target(c.chosen);
        EXPECT_EQ(t.path, c.path) << c.chosen;
        EXPECT_EQ(t.format, c.format) << c.chosen;
    }
}

}  // namespace
}  // namespace images
