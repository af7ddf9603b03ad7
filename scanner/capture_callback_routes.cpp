#include "scanner/capture_callback_routes.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace scanner {

namespace {

struct Route {
    void* context;
    CaptureProgressCallback handler;
};

// A handful of routes at most (one per page). The lock is held while a handler runs: that is
// what lets removal wait for a call in progress. Handlers only post to the user-interface
// thread and never wait for it, so holding it cannot deadlock.
struct Routes {
    std::mutex mutex;
    std::vector<Route> routes;
};

// Never destroyed: a library thread may still call while the process's statics are torn down.
Routes& routes() {
    static Routes* const instance = new Routes;
    return *instance;
}

}  // namespace

int route_capture_callback(void* context, const CaptureProgress* info) {
    Routes& r = routes();
    std::lock_guard lock(r.mutex);
    const auto route = std::find_if(r.routes.begin(), r.routes.end(),
                                    [context](const Route& x) { return x.context == context; });
    if (context == nullptr || info == nullptr || route == r.routes.end()) return kAnswerAbandon;
    return route->handler(context, info);
}

CaptureCallbackRoute::CaptureCallbackRoute(void* context, CaptureProgressCallback handler)
    : context_(context) {
    Routes& r = routes();
    std::lock_guard lock(r.mutex);
    r.routes.push_back({context, handler});
}

CaptureCallbackRoute::~CaptureCallbackRoute() { remove(); }

void CaptureCallbackRoute::remove() {
    if (!routed_) return;
    routed_ = false;
    Routes& r = routes();
    std::lock_guard lock(r.mutex);
    r.routes.erase(std::remove_if(r.routes.begin(), r.routes.end(),
                                  [this](const Route& x) { return x.context == context_; }),
                   r.routes.end());
}

}  // namespace scanner
