/*
 * Asks the scanner driver for a device's USB descriptor and turns two of its fields into a log
 * line. Logging runs the query into a local buffer and formats it only on success; the query
 * builds the path from the id, then opens, controls and closes through a DeviceChannel. The
 * descriptor readers check neither pointer nor length, so they need a full descriptor.
 */
#include "scanner/device_identity.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace scanner {
namespace {

class SystemDeviceChannel final : public DeviceChannel {
public:
    int Open(const char* path, int flags) override { return ::open(path, flags); }
    int Control(int fd, unsigned long code, void* output) override {
        return ::ioctl(fd, code, output);
    }
    void Close(int fd) override { ::close(fd); }
};

// Low byte first whatever the host's byte order: 0x21, 0x43 gives 0x4321.
std::uint16_t read_le16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

}  // namespace

DeviceChannel& system_device_channel() {
    static SystemDeviceChannel channel;
    return channel;
}

std::string device_path(int device_id) {
    // The longest path, with id -2147483648, takes 23 characters and the terminator.
    char path[32];
    std::snprintf(path, sizeof path, kDevicePathFormat, device_id);
    return path;
}

int QueryDeviceIdentity(int device_id, std::uint8_t* descriptor, DeviceChannel& channel) {
    if (descriptor == nullptr) return 0;
    // Read and write, an existing device only (no O_CREAT), not inherited by children.
    const int fd = channel.Open(device_path(device_id).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return 0;
    // The driver writes into a buffer of our own, so a failed or partial answer never reaches
    // the caller's descriptor.
    std::array<std::uint8_t, kDeviceDescriptorBytes> answer{};
    const int done = channel.Control(fd, kDeviceDescriptorControl, answer.data());
    // Closed before the result is looked at, so that a refused control call releases the handle
    // too.
    channel.Close(fd);
    if (done < 0) return 0;
    std::memcpy(descriptor, answer.data(), answer.size());
    return 1;
}

std::uint16_t descriptor_product_id(const std::uint8_t* descriptor) {
    return read_le16(descriptor + kProductIdOffset);
}

std::uint16_t descriptor_device_release(const std::uint8_t* descriptor) {
    return read_le16(descriptor + kDeviceReleaseOffset);
}

std::string format_device_identity(const std::uint8_t* descriptor) {
    char line[40];
    std::snprintf(line, sizeof line, "FW: 0x%04X, PID: 0x%04X",
                  static_cast<unsigned>(descriptor_device_release(descriptor)),
                  static_cast<unsigned>(descriptor_product_id(descriptor)));
    return line;
}

int LogDeviceIdentity(int device_id, const LogLine& log, DeviceChannel& channel) {
    std::array<std::uint8_t, kDeviceDescriptorBytes> descriptor{};
    if (QueryDeviceIdentity(device_id, descriptor.data(), channel) != 1) return 0;
    // Calling an empty std::function would throw; without a log the query's success is still
    // returned.
    if (log) log(format_device_identity(descriptor.data()));
    return 1;
}

}  // namespace scanner
