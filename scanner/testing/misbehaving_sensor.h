// What the capture and verify tests share to drive the misbehaving sensor library
// (misbehaving_sensor_library.c): its file names and a bounded wait for what it reports.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace scanner::testing {

// kind: "wide_query_info", "late_callbacks" or "endless_capture".
inline std::string misbehaving_library_file(const char* kind) {
    return std::string("libtvf_misbehaving_sensor_") + kind + ".so";
}

// An int() or void() export of the library, found through a SensorProvider or SensorLibrary.
template <typename Function, typename Library>
Function misbehaving_export(const Library& library, const char* name) {
    return reinterpret_cast<Function>(library.FindExport(name));
}

// Polls until done() holds; false if it still does not after ten seconds.
inline bool eventually(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace scanner::testing
