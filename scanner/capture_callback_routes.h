// The one capture callback the station hands to the sensor library, and the routes that lead
// from it to the pages. A page's context pointer is only a key here: each page adds its route
// when it is made and removes it before it is destroyed, so that a library which calls the
// callback after Capture has returned (against its contract) reaches a page that still exists,
// or is answered "abandon" and touches nothing.
#pragma once

#include "scanner/sensor_library.h"

namespace scanner {

// The callback to pass to ISensor::SetCallback, with a context that has a route. A context
// without one (a page that is gone, or a null pointer) is answered kAnswerAbandon.
int route_capture_callback(void* context, const CaptureProgress* info);

// The route from context to handler, for the lifetime of this object. Removing it waits for a
// call that is running through it, so once it is gone the handler is never entered again.
class CaptureCallbackRoute {
public:
    CaptureCallbackRoute(void* context, CaptureProgressCallback handler);
    ~CaptureCallbackRoute();
    CaptureCallbackRoute(const CaptureCallbackRoute&) = delete;
    CaptureCallbackRoute& operator=(const CaptureCallbackRoute&) = delete;

    // Removes the route now (a page closing no longer wants frames); safe to repeat.
    void remove();

private:
    void* context_;
    bool routed_ = true;
};

}  // namespace scanner
