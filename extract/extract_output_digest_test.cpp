// Guards the extractor's exact output while its stages are made faster: every image below is
// extracted and a digest of the result code, the whole record and the used length is compared
// with the value the extractor gave before. Any change in any bit of any output shows here. When
// an output changes on purpose, the failure message lists the new table to paste in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "extract/extractor_session.h"

namespace extract {
namespace {

// A test image's name and the digest of its output. The name is only pointed to, so it must
// outlive the entry; the tests use string literals.
struct Digest {
    const char* name;
    std::uint64_t value;
};

// 64-bit FNV-1a over the bytes given, continuing from h.
std::uint64_t fnv1a(std::uint64_t h, const std::uint8_t* bytes, std::size_t n) {
    // The exclusive or comes before the multiplication, which is what makes this the 1a variant;
    // swapping them would change every digest. With n = 0, h comes back unchanged.
    for (std::size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        // The 64-bit FNV prime. The product wraps modulo 2^64, which is well defined for unsigned
        // integers.
        h *= 0x100000001b3ULL;
    }
    return h;
}

// Feeds an integer to the hash low byte first, whatever the machine's byte order: a 32-bit 400
// goes in as 90 01 00 00 in hexadecimal. Callers cast signed values to unsigned first, so -1 goes
// in as four ff bytes.
template <typename T>
std::uint64_t fnv1a_value(std::uint64_t h, T v) {
    std::uint8_t bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return fnv1a(h, bytes, sizeof(T));
}

// Extracts one image in a session of its own, so no result depends on the images before it, and
// hashes the result code, the full record and the length in that order. The record is hashed to
// its whole size, so a stray byte in its unused tail also changes the digest.
std::uint64_t extract_digest(const std::vector<std::uint8_t>& image, int width, int height,
                             int template_size) {
    ExtractorSession session;
    // A refused Init gives digest 0, which shows up as a mismatch against the recorded value.
    if (session.Init(width, height, 500, template_size) != kInitOk) return 0;
    // The record starts as zeros and the length as -1, so a run that stops before writing any
    // output still has a defined digest.
    std::vector<std::uint8_t> record(static_cast<std::size_t>(template_size), 0);
    std::int32_t length = -1;
    const int result = session.Extract(image, record, length, 0);
    // The standard 64-bit FNV starting value.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    h = fnv1a_value(h, static_cast<std::uint32_t>(result));
    h = fnv1a(h, record.data(), record.size());
    h = fnv1a_value(h, static_cast<std::uint32_t>(length));
    return h;
}

// Sine stripes, `period` pixels apart along a row and shifted by `slant` pixels from row to row.
// The distance across the stripes is period / sqrt(1 + slant^2): 9.0 with slant 0.4 gives about
// 8.4 pixels, 16.0 with slant -1.3 about 9.8.
std::vector<std::uint8_t> stripes(int w, int h, double period, double slant) {
    // w is widened to size_t before the multiplication, so the product is not formed in int.
    std::vector<std::uint8_t> img(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double phase = (x + slant * y) * 2.0 * M_PI / period;
            // Values run from 28 to 228, so the conversion to a byte never leaves its range.
            img[static_cast<std::size_t>(y) * w + x] =
                static_cast<std::uint8_t>(128 + 100 * std::sin(phase));
        }
    }
    return img;
}

// Concentric rings round an off-centre point: every orientation, and a centre for the core.
std::vector<std::uint8_t> rings(int w, int h) {
    std::vector<std::uint8_t> img(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Distance from the rings' centre, which for 500 x 560 is at (225, 308). One ring
            // follows another every 8.5 pixels.
            const double r = std::hypot(x - 0.45 * w, y - 0.55 * h);
            img[static_cast<std::size_t>(y) * w + x] =
                static_cast<std::uint8_t>(128 + 90 * std::cos(r * 2.0 * M_PI / 8.5));
        }
    }
    return img;
}

// The standard fixes the output sequence of mt19937, so a seed gives the same image with every
// library. The raw generator is used because the results of the standard distributions are left to
// the library.
std::vector<std::uint8_t> noise(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> img(static_cast<std::size_t>(w) * h);
    // Takes the top eight of the generator's 32 bits.
    for (std::uint8_t& p : img) p = static_cast<std::uint8_t>(rng() >> 24);
    return img;
}

// Compares two lists position by position, so both must be in the same order. Each difference is
// reported by name, and the complete new table is printed once at the end if anything differs.
void expect_digests(const std::vector<Digest>& expected, const std::vector<Digest>& got) {
    std::string table;
    // Lists of different length count as a change even when all shared entries agree.
    bool same = expected.size() == got.size();
    for (std::size_t i = 0; i < got.size(); ++i) {
        // The longest name here, 23 characters, makes a line of 60; snprintf would cut a longer
        // one short instead of writing past the buffer.
        char line[96];
        std::snprintf(line, sizeof line, "        {\"%s\", 0x%016llxULL},\n", got[i].name,
                      static_cast<unsigned long long>(got[i].value));
        table += line;
        // Entries beyond the expected list have nothing to be compared with but still go into the
        // printed table, which is how a new image gets its first digest.
        if (i >= expected.size()) continue;
        // Compares the text of the names, so an entry out of place is reported as such and not
        // just as a changed output.
        EXPECT_STREQ(expected[i].name, got[i].name);
        if (expected[i].value != got[i].value) {
            ADD_FAILURE() << got[i].name << ": output changed";
            same = false;
        }
    }
    if (!same) ADD_FAILURE() << "digests now:\n" << table;
}

TEST(ExtractOutputDigest, SyntheticImagesGiveTheRecordedOutputs) {
    // Must list the images in the order in which they are pushed below.
    const std::vector<Digest> expected = {
        {"stripes_600x600", 0xc51975c74386ece1ULL},
        {"stripes_600x600_compact", 0xf75fbc1fae1397c3ULL},
        {"stripes_wide_period", 0xbb827633ceadedd6ULL},
        {"rings_500x560", 0x573bf67aa89867f4ULL},
        {"noise_600x600", 0x95250a00f86daffbULL},
        {"flat_grey_300x300", 0xfaeac5f3d134f63bULL},
        {"rings_odd_157x93", 0x280729ecb6f7ad52ULL},
        {"noise_odd_61x203", 0x07d2652cd74dc730ULL},
        {"tiny_5x3", 0xfe72e2e414b1d968ULL},
    };
    std::vector<Digest> got;
    got.push_back({"stripes_600x600", extract_digest(stripes(600, 600, 9.0, 0.4), 600, 600, 400)});
    // The same stripes with a template size of 256: only the record's size and the limits tied to
    // it differ from the entry before.
    got.push_back(
        {"stripes_600x600_compact", extract_digest(stripes(600, 600, 9.0, 0.4), 600, 600, 256)});
    got.push_back(
        {"stripes_wide_period", extract_digest(stripes(480, 520, 16.0, -1.3), 480, 520, 400)});
    got.push_back({"rings_500x560", extract_digest(rings(500, 560), 500, 560, 400)});
    got.push_back({"noise_600x600", extract_digest(noise(600, 600, 7u), 600, 600, 400)});
    // One grey level throughout, so there is no ridge, orientation or period to find.
    got.push_back({"flat_grey_300x300",
                   extract_digest(std::vector<std::uint8_t>(300 * 300, 128), 300, 300, 400)});
    // 157 x 93 pads to 168 x 104: both sides leave 5 over a multiple of 8, so the margins are 5
    // before and 6 after.
    got.push_back({"rings_odd_157x93", extract_digest(rings(157, 93), 157, 93, 400)});
    // 61 x 203 pads to 72 x 216 with a left margin of 5 and a top margin of 6, so the two
    // directions are padded differently.
    got.push_back({"noise_odd_61x203", extract_digest(noise(61, 203, 11u), 61, 203, 400)});
    // Smaller than one block: the padded image is 16 x 16, or 2 x 2 blocks, with the picture
    // starting at column 5, row 6.
    got.push_back({"tiny_5x3", extract_digest(noise(5, 3, 3u), 5, 3, 400)});
    expect_digests(expected, got);
}

TEST(ExtractOutputDigest, RealPrintsGiveTheRecordedOutputs) {
    // Eight impressions of each of ten fingers, in the same order as kNames.
    const std::vector<Digest> expected = {
        {"101_1", 0x71986c07bed40b78ULL}, {"101_2", 0x02772c3198d6e338ULL},
        {"101_3", 0x9d90fb562c865b69ULL}, {"101_4", 0x7bf79107fb49a026ULL},
        {"101_5", 0x64161f868c2d65c4ULL}, {"101_6", 0x801d0139428347f0ULL},
        {"101_7", 0x69efc766c88300e7ULL}, {"101_8", 0xd6251a4a9db4d310ULL},
        {"102_1", 0x69cfaf8f91cfdf3dULL}, {"102_2", 0x245a820756ca11cfULL},
        {"102_3", 0x066c86cc8dc2f756ULL}, {"102_4", 0xde0fd71bb0e652fbULL},
        {"102_5", 0x2265b5226941d870ULL}, {"102_6", 0x0c88696218516ed7ULL},
        {"102_7", 0xb4781a0a8e33579cULL}, {"102_8", 0xb49311f55af1f457ULL},
        {"103_1", 0x44ab24a3979f08dfULL}, {"103_2", 0x5a79009c4f639c64ULL},
        {"103_3", 0x90d93fb0209b66c7ULL}, {"103_4", 0x0c41b28aaf409184ULL},
        {"103_5", 0x6fbf2de36d092a1fULL}, {"103_6", 0x8d81b89d7216215aULL},
        {"103_7", 0xf7dc1e169d8f1b3fULL}, {"103_8", 0x7c11a5cf8946aa2eULL},
        {"104_1", 0xd143a2cd30356fe7ULL}, {"104_2", 0x09889895b51ae039ULL},
        {"104_3", 0x1ebe154cac3f16c5ULL}, {"104_4", 0x8d4381024893860aULL},
        {"104_5", 0xff9a1575a74fa7a6ULL}, {"104_6", 0x1c0394665477a785ULL},
        {"104_7", 0xf8b85629cb88185eULL}, {"104_8", 0x4d8f07843b32f925ULL},
        {"105_1", 0x8fb3ca570d40e6c8ULL}, {"105_2", 0xc2d9a37a52362c73ULL},
        {"105_3", 0x77fca76130512aa7ULL}, {"105_4", 0xe605c83420ac0013ULL},
        {"105_5", 0x96384160961220e5ULL}, {"105_6", 0xb3ca3da0488bba12ULL},
        {"105_7", 0x88514fbf843e0f77ULL}, {"105_8", 0xdef9caa268be3221ULL},
        {"106_1", 0x60b03cd22cee44c8ULL}, {"106_2", 0xc075d9b8b0dc9008ULL},
        {"106_3", 0xc33a69eb0b9a11a3ULL}, {"106_4", 0xf9ca0b46e8bd185bULL},
        {"106_5", 0xa0d036b14ca1681bULL}, {"106_6", 0xbb8d210a7af1e64bULL},
        {"106_7", 0x67733aedea1c7678ULL}, {"106_8", 0x1140876715ec2361ULL},
        {"107_1", 0xcd0995128f80b995ULL}, {"107_2", 0x1a56b4ff7d1b85b7ULL},
        {"107_3", 0x57758723e98796caULL}, {"107_4", 0x71a76cb11ac4a481ULL},
        {"107_5", 0x4882c29234af77bcULL}, {"107_6", 0xe71cd599785ff731ULL},
        {"107_7", 0x2a545c1bb6a51af7ULL}, {"107_8", 0x2878ed174437e890ULL},
        {"108_1", 0x7e82bd6a530a5981ULL}, {"108_2", 0x59c1b0379c85b280ULL},
        {"108_3", 0xba4c420cfcadf572ULL}, {"108_4", 0x0301ac8d2c82505fULL},
        {"108_5", 0xb5f590a27d7d33a5ULL}, {"108_6", 0xc44a062a7574f82aULL},
        {"108_7", 0xa975f046a3e65712ULL}, {"108_8", 0x74e85172ca8ebed5ULL},
        {"109_1", 0x06fcff77af4a01a9ULL}, {"109_2", 0x44c01189073fb3a1ULL},
        {"109_3", 0xe15ca21acd5a60e8ULL}, {"109_4", 0x4f12cf042f652511ULL},
        {"109_5", 0xb44dd37d96cc698bULL}, {"109_6", 0x32fdbdef7ecce8a7ULL},
        {"109_7", 0x8b9c858b3328fbcdULL}, {"109_8", 0xcdcfc6ad7d3dc8baULL},
        {"110_1", 0x2ac48c0ad97d51cdULL}, {"110_2", 0xac367ae3ea36e363ULL},
        {"110_3", 0xef94f702f5d46aa3ULL}, {"110_4", 0x2e1ff002ac595a09ULL},
        {"110_5", 0xbcd4194a962483e2ULL}, {"110_6", 0x34db626fcccb23aeULL},
        {"110_7", 0x0d6c6a504df0819aULL}, {"110_8", 0x571aa7620266a88cULL},
    };
    const std::string dir = std::string(TVF_SHARED_DATA_DIR) + "/data/FVC2002_DB1_B/";
    // The digest entries keep these pointers, which is fine because string literals live as long
    // as the program.
    static const char* const kNames[] = {
        "101_1", "101_2", "101_3", "101_4", "101_5", "101_6", "101_7", "101_8", "102_1", "102_2",
        "102_3", "102_4", "102_5", "102_6", "102_7", "102_8", "103_1", "103_2", "103_3", "103_4",
        "103_5", "103_6", "103_7", "103_8", "104_1", "104_2", "104_3", "104_4", "104_5", "104_6",
        "104_7", "104_8", "105_1", "105_2", "105_3", "105_4", "105_5", "105_6", "105_7", "105_8",
        "106_1", "106_2", "106_3", "106_4", "106_5", "106_6", "106_7", "106_8", "107_1", "107_2",
        "107_3", "107_4", "107_5", "107_6", "107_7", "107_8", "108_1", "108_2", "108_3", "108_4",
        "108_5", "108_6", "108_7", "108_8", "109_1", "109_2", "109_3", "109_4", "109_5", "109_6",
        "109_7", "109_8", "110_1", "110_2", "110_3", "110_4", "110_5", "110_6", "110_7", "110_8",
    };
    std::vector<Digest> got;
    for (const char* name : kNames) {
        std::ifstream in(dir + name + ".600.raw", std::ios::binary);
        std::vector<std::uint8_t> image(600 * 600);
        // read fails on a short file as well as a missing one, so a cut-off print is never hashed.
        if (!in.read(reinterpret_cast<char*>(image.data()),
                     static_cast<std::streamsize>(image.size()))) {
            // Leaves the test at once, so the digests are compared only when all eighty prints
            // could be read.
            GTEST_SKIP() << "real prints missing under " << dir << " (" << name << ".600.raw)";
        }
        got.push_back({name, extract_digest(image, 600, 600, 400)});
    }
    expect_digests(expected, got);
}

}  // namespace
}  // namespace extract
