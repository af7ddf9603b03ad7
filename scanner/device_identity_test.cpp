/*
 * Tests the identity query and its log line against a fake driver that records each request and
 * answers as scripted. The cases cover the text of the line, the path, flags and control code
 * sent, and what is left in the caller's buffer after success and failure. The last test goes
 * through the real system calls instead, with a device id that is not expected to exist.
 */
#include "scanner/device_identity.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace scanner {
namespace {

// A driver in a box: records what the query asks and answers as told.
class FakeChannel final : public DeviceChannel {
public:
    bool device_exists = true;
    bool control_succeeds = true;
    std::array<std::uint8_t, kDeviceDescriptorBytes> answer{};

    std::string opened_path;
    int opened_flags = -1;
    unsigned long control_code = 0;
    // Raised by a successful Open and lowered by Close, so 0 after a query means that what was
    // opened was closed again, and a negative count would show a Close without an Open.
    int open_handles = 0;
    // Shows that no control call follows a failed open: the "no device" case expects 0.
    int controls = 0;

    int Open(const char* path, int flags) override {
        opened_path = path;
        opened_flags = flags;
        if (!device_exists) return -1;
        ++open_handles;
        // An arbitrary handle; Control and Close check that the query passes this same value on.
        return 7;
    }
    int Control(int fd, unsigned long code, void* output) override {
        EXPECT_EQ(fd, 7);
        ++controls;
        control_code = code;
        if (!control_succeeds) {
            std::memset(output, 0x55, 4);  // a driver that fails may still scribble
            return -1;
        }
        // Writes the full 18 bytes, so the output buffer must hold at least that many.
        std::memcpy(output, answer.data(), answer.size());
        return 0;
    }
    void Close(int fd) override {
        EXPECT_EQ(fd, 7);
        --open_handles;
    }
};

// The arguments are bytes 10 to 13 of the descriptor in order, low byte of each field first.
std::array<std::uint8_t, kDeviceDescriptorBytes> descriptor_with(std::uint8_t pid_lo,
                                                                  std::uint8_t pid_hi,
                                                                  std::uint8_t rel_lo,
                                                                  std::uint8_t rel_hi) {
    // A USB device descriptor starts with its own length, 18, and the type code 1; the bytes not
    // set here are zero.
    std::array<std::uint8_t, kDeviceDescriptorBytes> d{18, 1};
    d[kProductIdOffset] = pid_lo;
    d[kProductIdOffset + 1] = pid_hi;
    d[kDeviceReleaseOffset] = rel_lo;
    d[kDeviceReleaseOffset + 1] = rel_hi;
    return d;
}

TEST(DeviceIdentity, LogsReleaseThenProductIdInUpperCaseHex) {
    struct Case {
        std::array<std::uint8_t, 4> bytes_10_to_13;
        const char* line;
    };
    // The first case has four different bytes, so swapped fields or swapped byte order would
    // change the line. The second shows the padding to four digits, the third the upper-case
    // letters.
    const Case cases[] = {
        {{0x21, 0x43, 0x00, 0x01}, "FW: 0x0100, PID: 0x4321"},
        {{0x00, 0x00, 0x00, 0x00}, "FW: 0x0000, PID: 0x0000"},
        {{0xff, 0xff, 0xcd, 0xab}, "FW: 0xABCD, PID: 0xFFFF"},
    };
    for (const Case& c : cases) {
        // A new channel for each case, so the counters and recorded values start afresh.
        FakeChannel channel;
        const auto& b = c.bytes_10_to_13;
        channel.answer = descriptor_with(b[0], b[1], b[2], b[3]);
        std::vector<std::string> log;
        EXPECT_EQ(LogDeviceIdentity(3, [&](std::string_view l) { log.emplace_back(l); }, channel), 1);
        EXPECT_EQ(log, std::vector<std::string>{c.line});
        EXPECT_EQ(channel.opened_path, "/dev/omra05-3");
        EXPECT_EQ(channel.opened_flags & O_ACCMODE, O_RDWR);
        EXPECT_EQ(channel.opened_flags & O_CREAT, 0) << "must open an existing device only";
        EXPECT_EQ(channel.control_code, 0x222040u);
        EXPECT_EQ(channel.open_handles, 0);
    }
}

TEST(DeviceIdentity, QueryFillsTheDescriptorOnlyOnSuccess) {
    struct Case {
        const char* name;
        bool exists;
        bool control_ok;
        int result;
        int controls;
    };
    const Case cases[] = {
        {"read", true, true, 1, 1},
        {"no device", false, true, 0, 0},
        {"driver refuses", true, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeChannel channel;
        channel.device_exists = c.exists;
        channel.control_succeeds = c.control_ok;
        channel.answer = descriptor_with(1, 2, 3, 4);
        std::array<std::uint8_t, kDeviceDescriptorBytes> out;
        // A fill that neither the query's zeroed buffer nor the fake's 0x55 scribble could
        // produce, so any write to the caller's buffer on failure shows up below.
        out.fill(0xEE);
        EXPECT_EQ(QueryDeviceIdentity(12, out.data(), channel), c.result);
        EXPECT_EQ(channel.opened_path, "/dev/omra05-12");
        EXPECT_EQ(channel.controls, c.controls);
        EXPECT_EQ(channel.open_handles, 0) << "the handle is always closed";
        if (c.result == 1) {
            EXPECT_EQ(out, channel.answer);
        } else {
            std::array<std::uint8_t, kDeviceDescriptorBytes> untouched;
            untouched.fill(0xEE);
            EXPECT_EQ(out, untouched);
        }

        std::vector<std::string> log;
        // This queries the same channel a second time, which raises controls again (1 becomes 2 in
        // the "read" case); the count therefore has to be checked before this point.
        LogDeviceIdentity(12, [&](std::string_view l) { log.emplace_back(l); }, channel);
        EXPECT_EQ(log.empty(), c.result == 0);
    }
}

TEST(DeviceIdentity, MissingDeviceOnThisMachineGivesZeroAndLogsNothing) {
    std::array<std::uint8_t, kDeviceDescriptorBytes> out{};
    // No channel is passed, so the default one tries to open /dev/omra05-987654 for real.
    EXPECT_EQ(QueryDeviceIdentity(987654, out.data()), 0);
    std::vector<std::string> log;
    EXPECT_EQ(LogDeviceIdentity(987654, [&](std::string_view l) { log.emplace_back(l); }), 0);
    EXPECT_TRUE(log.empty());
    // A null descriptor is turned down before anything is opened, so the result does not depend on
    // whether device 0 exists on the machine.
    EXPECT_EQ(QueryDeviceIdentity(0, nullptr), 0);
}

}  // namespace
}  // namespace scanner
