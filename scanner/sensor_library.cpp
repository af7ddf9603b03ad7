#include "scanner/sensor_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace scanner {

std::string own_library_dir() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.empty() || !exe.has_parent_path()) return {};
    return (exe.parent_path().parent_path() / "lib").string();
}

std::vector<std::string> sensor_library_candidates(const std::string& own_library_dir,
                                                   const std::string& file_name) {
    if (file_name.empty() || file_name.find('/') != std::string::npos) return {};
    std::vector<std::string> candidates;
    // Only an absolute folder: a relative one would be resolved against the current directory.
    if (!own_library_dir.empty() && own_library_dir.front() == '/')
        candidates.push_back(own_library_dir + "/" + file_name);
    // A name without a slash makes dlopen search its own path (LD_LIBRARY_PATH, the loader
    // cache, the system folders), which does not include the current directory.
    candidates.push_back(file_name);
    return candidates;
}

SensorLibrary::SensorLibrary(std::string file_name) : file_name_(std::move(file_name)) {}

SensorLibrary::~SensorLibrary() { Unload(); }

int SensorLibrary::Load() {
    if (sensor_ != nullptr) return kLoaded;
    Unload();  // a handle without an object cannot be left from a failed Load, but be sure

    void* handle = nullptr;
    std::string path;
    for (const std::string& candidate : sensor_library_candidates(own_library_dir(), file_name_)) {
        handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr) {
            path = candidate;
            break;
        }
    }
    if (handle == nullptr) return kNoLibrary;

    auto create = reinterpret_cast<CreateSensorFunction>(dlsym(handle, kCreateSensorExport));
    auto destroy = reinterpret_cast<DestroySensorFunction>(dlsym(handle, kDestroySensorExport));
    if (create == nullptr || destroy == nullptr) {
        dlclose(handle);
        return kNoExport;
    }

    alignas(16) unsigned char scratch[kFactoryScratchBytes] = {};
    ISensor* sensor = nullptr;
    int created = -1;
    try {
        created = create(scratch, &sensor);
    } catch (...) {
        created = -1;  // a C++ library that lets an exception out is a failed factory
    }
    if (created != 0 || sensor == nullptr) {
        // A factory that says 0 but hands out no object is as broken as one that says no; an
        // object it did make with a non-zero answer is given back so that nothing leaks.
        if (sensor != nullptr) destroy(sensor);
        dlclose(handle);
        return kFactoryFailed;
    }
    handle_ = handle;
    sensor_ = sensor;
    loaded_path_ = path;
    return kLoaded;
}

void SensorLibrary::Unload() {
    if (sensor_ != nullptr && handle_ != nullptr) {
        auto destroy = reinterpret_cast<DestroySensorFunction>(dlsym(handle_, kDestroySensorExport));
        if (destroy != nullptr) destroy(sensor_);
    }
    sensor_ = nullptr;
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
    loaded_path_.clear();
}

void* SensorLibrary::FindExport(const char* name) const {
    if (handle_ == nullptr || name == nullptr) return nullptr;
    return dlsym(handle_, name);
}

}  // namespace scanner
