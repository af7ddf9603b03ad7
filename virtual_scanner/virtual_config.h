// The virtual scanner's configuration, read from the environment each time a device is opened:
//   TVSENS_VIRTUAL_DEVICES=index:kind,...  the scanners present (default "0:7")
//   TVSENS_VIRTUAL_SEED=n                  which virtual person lends the fingers (default 1)
//   TVSENS_VIRTUAL_FINGER=slot             the finger on the platen until the station picks one
//   TVSENS_VIRTUAL_IMAGES=DIR              serve DIR's PNG, BMP or 600 x 600 RAW images instead
//   TVSENS_VIRTUAL_FRAME_MS=n              time between frames (default 50: 20 frames a second)
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace virtual_scanner {

inline constexpr int kDefaultFrameMs = 50;
inline constexpr std::uint64_t kDefaultSeed = 1;
inline constexpr int kDefaultDeviceKind = 7;

struct VirtualConfig {
    std::map<int, int> devices{{0, kDefaultDeviceKind}};  // index 0..9 -> device kind
    std::uint64_t seed = kDefaultSeed;
    int forced_finger = -1;                               // -1: none
    std::vector<std::string> images;                      // image mode: the files, in name order
    int frame_ms = kDefaultFrameMs;
};

// Reads "0:7,3:1": distinct indices 0..9, each with a kind 0..255. Empty result and error set
// when malformed.
std::optional<std::map<int, int>> parse_device_list(std::string_view text, std::string& error);

// The PNG, BMP and RAW files of dir, sorted by name; error set when dir cannot be read or
// holds none.
std::optional<std::vector<std::string>> list_image_folder(const std::string& dir, std::string& error);

// The whole configuration from the environment; nullopt with error set when any part is bad.
std::optional<VirtualConfig> read_virtual_config(std::string& error);

}  // namespace virtual_scanner
