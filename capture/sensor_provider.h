// Where a page gets its ISensor: in the station the sensor library loaded from disk, in tests a
// scripted sensor. The scan page loads and unloads it; nothing else does.
#pragma once

#include <string>
#include <utility>

#include "scanner/sensor_library.h"

namespace capture {

class SensorProvider {
public:
    virtual ~SensorProvider() = default;
    virtual int Load() = 0;  // a scanner::LoadResult
    virtual void Unload() = 0;
    virtual scanner::ISensor* sensor() const = 0;
    virtual void* FindExport(const char* name) const = 0;
};

class LibrarySensorProvider final : public SensorProvider {
public:
    // file_name: a bare library file name; tests load their own libraries through it.
    explicit LibrarySensorProvider(std::string file_name = scanner::kSensorLibraryFile)
        : library_(std::move(file_name)) {}
    int Load() override { return library_.Load(); }
    void Unload() override { library_.Unload(); }
    scanner::ISensor* sensor() const override { return library_.sensor(); }
    void* FindExport(const char* name) const override { return library_.FindExport(name); }

private:
    scanner::SensorLibrary library_;
};

}  // namespace capture
