// The library's C interface: the factory pair the station looks up, and the finger chooser.
// Nothing may throw through it.
#include <new>
#include <type_traits>

#include "scanner/sensor_library.h"
#include "virtual_scanner/virtual_sensor.h"

extern "C" {

__attribute__((visibility("default"))) int CreateISensor(void* scratch, scanner::ISensor** sensor) {
    (void)scratch;
    if (sensor == nullptr) return virtual_scanner::kVirtualFailed;
    *sensor = new (std::nothrow) virtual_scanner::VirtualSensor();
    return *sensor != nullptr ? 0 : virtual_scanner::kVirtualFailed;
}

__attribute__((visibility("default"))) void DestroyISensor(scanner::ISensor* sensor) {
    delete static_cast<virtual_scanner::VirtualSensor*>(sensor);
}

// Puts finger slot 0..9 on the platen in condition 0 normal, 1 dry, 2 wet; slot -1 goes back
// to serving the fingers in turn. 0 = accepted.
__attribute__((visibility("default"))) int TvsVirtualSetFinger(int slot, int condition) {
    return virtual_scanner::set_finger_on_platen(slot, condition);
}

}  // extern "C"

// The signatures must be the ones the station calls through.
static_assert(std::is_same_v<decltype(&CreateISensor), scanner::CreateSensorFunction>);
static_assert(std::is_same_v<decltype(&DestroyISensor), scanner::DestroySensorFunction>);
static_assert(std::is_same_v<decltype(&TvsVirtualSetFinger), scanner::SetVirtualFingerFunction>);
