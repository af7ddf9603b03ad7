// The scanner driver's identity query: after a scanner has been initialised, the station asks
// the driver directly for the device's USB device descriptor and logs its firmware revision and
// product id. This is the station's only direct use of the driver.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace scanner {

// "/dev/omra05-%d" with the decimal device id, as the scanner list shows it after "(ID:".
inline constexpr const char* kDevicePathFormat = "/dev/omra05-%d";
// Device type 0x22, function 0x810, buffered, any access: the driver's one control code.
inline constexpr unsigned long kDeviceDescriptorControl = 0x222040;
// The USB standard device descriptor.
inline constexpr int kDeviceDescriptorBytes = 18;
inline constexpr int kProductIdOffset = 10;      // idProduct, little-endian
inline constexpr int kDeviceReleaseOffset = 12;  // bcdDevice, little-endian: the firmware revision

std::string device_path(int device_id);

// The three system calls the query makes; tests put their own in place of the driver.
class DeviceChannel {
public:
    virtual ~DeviceChannel() = default;
    // open(2) semantics: a descriptor >= 0, or -1.
    virtual int Open(const char* path, int flags) = 0;
    // ioctl(2) with an output buffer: >= 0 on success, -1 on failure.
    virtual int Control(int fd, unsigned long code, void* output) = 0;
    virtual void Close(int fd) = 0;
};
// The real open/ioctl/close.
DeviceChannel& system_device_channel();

// Reads the 18-byte descriptor of device device_id into descriptor. Returns 1 when it was read,
// else 0 (no such device, no driver, the driver refused); descriptor is untouched then.
int QueryDeviceIdentity(int device_id, std::uint8_t* descriptor,
                        DeviceChannel& channel = system_device_channel());

std::uint16_t descriptor_product_id(const std::uint8_t* descriptor);
std::uint16_t descriptor_device_release(const std::uint8_t* descriptor);
// "FW: 0x%04X, PID: 0x%04X" with the device release and then the product id.
std::string format_device_identity(const std::uint8_t* descriptor);

using LogLine = std::function<void(std::string_view line)>;
// Queries the device and logs its identity line on success; a failed query logs nothing.
// Returns the query's result.
int LogDeviceIdentity(int device_id, const LogLine& log,
                      DeviceChannel& channel = system_device_channel());

}  // namespace scanner
