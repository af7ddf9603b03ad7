// The sensor library as the station sees it: the `ISensor` object that the closed library hands
// out, the per-frame `CaptureProgress` record, the codes that cross the library's boundary, and
// `SensorLibrary`, which loads libtvsens05.so at run time and owns the object.
//
// The library may be written by anyone, in C or C++, for the Linux x86-64 C++ ABI. What binds us
// to it is only the order of the operations in the object's virtual table, the two exported
// factory functions and the byte layout of CaptureProgress; everything below is pinned to that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scanner/sensor_codes.h"

namespace scanner {

// One frame's report, as the library fills it (little-endian). Bytes 0-7 belong to the library.
struct CaptureProgress {
    std::uint8_t reserved[8];
    std::uint32_t quality;  // 0..100
    std::int32_t status;    // FrameStatus: 0 live frame, 62 processing a rolled image, else error
};
static_assert(offsetof(CaptureProgress, quality) == 8);
static_assert(offsetof(CaptureProgress, status) == 12);
static_assert(sizeof(CaptureProgress) == 16);

// Called once per frame while ISensor::Capture runs, on a thread of the library's choosing.
// The answer is a CallbackAnswer: 0 continue, 54 stop and deliver, 100 start rolling, 101 abandon.
using CaptureProgressCallback = int (*)(void* context, const CaptureProgress* info);

// What QueryInfo writes. The station does not read it, and the library does not say how large
// it is: so it gets a generous, zeroed record, as a careful caller of a closed library gives.
inline constexpr std::size_t kSensorInfoBytes = 4096;
struct SensorInfo {
    std::uint8_t bytes[kSensorInfoBytes];
};

// The library's object. Only the operations the station calls have names; the other positions
// of the virtual table are placeholders that keep the named ones where the library has them.
// The declaration order IS the table order (Itanium C++ ABI, no base class, no overloads), so
// nothing may be inserted, reordered or overloaded here. There is deliberately no virtual
// destructor: it would take table positions, and the object is destroyed by the library's
// "DestroyISensor", never by delete.
class ISensor {
public:
    virtual int Placeholder0() { return kSensorNotSupported; }
    // 1: opens device 0..9; flags is 0. 0 = opened.
    virtual int Open(int device_index, int flags) = 0;
    virtual int Placeholder2() { return kSensorNotSupported; }
    virtual int Placeholder3() { return kSensorNotSupported; }
    // 4: fills a SensorInfo. 0 = usable.
    virtual int QueryInfo(SensorInfo* info) = 0;
    virtual int Placeholder5() { return kSensorNotSupported; }
    virtual int Placeholder6() { return kSensorNotSupported; }
    virtual int Placeholder7() { return kSensorNotSupported; }
    virtual int Placeholder8() { return kSensorNotSupported; }
    virtual int Placeholder9() { return kSensorNotSupported; }
    virtual int Placeholder10() { return kSensorNotSupported; }
    // 11: readies the opened device; the station passes kPrepareArgument.
    virtual int Prepare(std::uint8_t mode) = 0;
    virtual int Placeholder12() { return kSensorNotSupported; }
    virtual int Placeholder13() { return kSensorNotSupported; }
    virtual int Placeholder14() { return kSensorNotSupported; }
    virtual int Placeholder15() { return kSensorNotSupported; }
    // 16: SetOption(kOptionRolled, 1 for a rolled capture, 0 for a flat one).
    virtual int SetOption(std::uint8_t option, std::uint8_t value) = 0;
    virtual int Placeholder17() { return kSensorNotSupported; }
    virtual int Placeholder18() { return kSensorNotSupported; }
    virtual int Placeholder19() { return kSensorNotSupported; }
    virtual int Placeholder20() { return kSensorNotSupported; }
    // 21: blocks until the capture ends and leaves a kImageSide x kImageSide grey image, row 0
    // at the top, in image. preview_window is an opaque handle; mode is kCaptureModeArgument.
    // Returns a CaptureResult.
    virtual int Capture(std::uint8_t* image, int timeout_ms, void* preview_window, int mode) = 0;
    virtual int Placeholder22() { return kSensorNotSupported; }
    // 23: SetCallback(kCallbackKind, callback, context); (kCallbackKind, null, null) clears.
    virtual int SetCallback(int kind, CaptureProgressCallback callback, void* context) = 0;
    virtual int Placeholder24() { return kSensorNotSupported; }
    // 25: closes the opened device (harmless when none is open).
    virtual int Close() = 0;
    // 26: the station sends Control(kControlCommand, 0, 0, null, 0, null) after Prepare.
    virtual int Control(int command, int arg1, int arg2, void* input, int arg3, void* output) = 0;
    // 27: a DeviceKind; 3, 5 and 7 can take rolled images.
    virtual int GetDeviceKind() = 0;

protected:
    ISensor() = default;
    ISensor(const ISensor&) = default;
    ISensor& operator=(const ISensor&) = default;
    ~ISensor() = default;  // not virtual, see above
};

// Table positions (0-based) of the named operations; tests and C libraries line up on these.
enum SensorTablePosition : int {
    kPosOpen = 1,
    kPosQueryInfo = 4,
    kPosPrepare = 11,
    kPosSetOption = 16,
    kPosCapture = 21,
    kPosSetCallback = 23,
    kPosClose = 25,
    kPosControl = 26,
    kPosGetDeviceKind = 27,
    kSensorTableSize = 28,
};

// The library's exports, by their C names.
inline constexpr const char* kCreateSensorExport = "CreateISensor";
inline constexpr const char* kDestroySensorExport = "DestroyISensor";
// Optional export of the built-in virtual scanner: which finger lies on the platen.
inline constexpr const char* kSetVirtualFingerExport = "TvsVirtualSetFinger";
// The factory gets a scratch area it does not read and the address of the object pointer;
// 0 means the object was made.
inline constexpr std::size_t kFactoryScratchBytes = 24;
using CreateSensorFunction = int (*)(void* scratch, ISensor** sensor);
using DestroySensorFunction = void (*)(ISensor* sensor);
// TvsVirtualSetFinger(slot 0..9, FingerCondition); 0 = accepted.
using SetVirtualFingerFunction = int (*)(int slot, int condition);

inline constexpr const char* kSensorLibraryFile = "libtvsens05.so";

// Loads the sensor library and owns the one ISensor it hands out. Not thread-safe: the
// user-interface thread loads and unloads, and no capture may run across an Unload.
class SensorLibrary {
public:
    // file_name is a bare file name (no slash); tests load their own libraries through it.
    explicit SensorLibrary(std::string file_name = kSensorLibraryFile);
    ~SensorLibrary();  // unloads
    SensorLibrary(const SensorLibrary&) = delete;
    SensorLibrary& operator=(const SensorLibrary&) = delete;

    // Returns a LoadResult. Looks first in the station's own library folder (lib/ beside the
    // executable's bin/), then along the dynamic loader's search path (LD_LIBRARY_PATH, the
    // loader cache, the system folders); never in the current directory. A second Load while
    // loaded keeps the object and returns 0. On any failure nothing stays loaded.
    int Load();
    // Destroys the object through "DestroyISensor" and frees the library; safe to repeat.
    void Unload();

    bool loaded() const { return sensor_ != nullptr; }
    ISensor* sensor() const { return sensor_; }
    // The file the library was loaded from; empty when not loaded.
    const std::string& loaded_path() const { return loaded_path_; }
    // Looks up a further export (for example kSetVirtualFingerExport); null when absent or
    // when not loaded.
    void* FindExport(const char* name) const;

private:
    std::string file_name_;
    std::string loaded_path_;
    void* handle_ = nullptr;
    ISensor* sensor_ = nullptr;
};

// The candidate paths Load tries, in order: <own library folder>/<file_name>, then the bare
// file_name for the loader's search. own_library_dir may be empty (then only the bare name).
// A file_name containing a slash is refused (empty list): it could name the current directory.
std::vector<std::string> sensor_library_candidates(const std::string& own_library_dir,
                                                   const std::string& file_name);
// <folder of the running executable>/../lib, from /proc/self/exe; empty if it cannot be found.
std::string own_library_dir();

}  // namespace scanner
