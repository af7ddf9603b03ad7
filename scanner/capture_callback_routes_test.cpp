#include "scanner/capture_callback_routes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace scanner {
namespace {

// A page as the routes see it: the frames that reached it, and what it answers.
struct Page {
    std::atomic<int> frames{0};
    int answer = kAnswerContinue;
    std::atomic<bool> hold{false};  // keeps the handler inside until released
    std::atomic<bool> inside{false};

    static int onFrame(void* context, const CaptureProgress*) {
        auto* page = static_cast<Page*>(context);
        page->inside = true;
        while (page->hold) std::this_thread::yield();
        ++page->frames;
        return page->answer;
    }
};

CaptureProgress frame() {
    CaptureProgress info{};
    info.quality = 50;
    return info;
}

TEST(CaptureCallbackRoutes, EachContextReachesItsOwnPageAndAGoneOneIsAbandoned) {
    const CaptureProgress info = frame();
    Page scan, verify;
    scan.answer = kAnswerStop;
    verify.answer = kAnswerStartRoll;
    auto scan_route = std::make_unique<CaptureCallbackRoute>(&scan, &Page::onFrame);
    {
        const CaptureCallbackRoute verify_route(&verify, &Page::onFrame);
        EXPECT_EQ(route_capture_callback(&scan, &info), kAnswerStop);
        EXPECT_EQ(route_capture_callback(&verify, &info), kAnswerStartRoll);
        EXPECT_EQ(scan.frames, 1);
        EXPECT_EQ(verify.frames, 1);
    }
    // The verify page is gone: its late calls are abandoned and reach nothing.
    EXPECT_EQ(route_capture_callback(&verify, &info), kAnswerAbandon);
    EXPECT_EQ(verify.frames, 1);
    EXPECT_EQ(route_capture_callback(&scan, &info), kAnswerStop);

    int stranger = 0;
    EXPECT_EQ(route_capture_callback(&stranger, &info), kAnswerAbandon);
    EXPECT_EQ(route_capture_callback(nullptr, &info), kAnswerAbandon);
    EXPECT_EQ(route_capture_callback(&scan, nullptr), kAnswerAbandon);
    EXPECT_EQ(scan.frames, 2);
    // A closing page removes its route before it goes; the object's end then changes nothing.
    scan_route->remove();
    scan_route->remove();
    EXPECT_EQ(route_capture_callback(&scan, &info), kAnswerAbandon);
    scan_route.reset();
    EXPECT_EQ(route_capture_callback(&scan, &info), kAnswerAbandon);
    EXPECT_EQ(scan.frames, 2);
}

TEST(CaptureCallbackRoutes, RemovalWaitsForTheCallInProgress) {
    const CaptureProgress info = frame();
    auto page = std::make_unique<Page>();
    auto route = std::make_unique<CaptureCallbackRoute>(page.get(), &Page::onFrame);
    page->hold = true;
    std::thread library([&] { EXPECT_EQ(route_capture_callback(page.get(), &info), 0); });
    while (!page->inside) std::this_thread::yield();

    std::atomic<bool> removed{false};
    std::thread closing([&] {
        route.reset();
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(removed) << "the route went while its handler was still running";
    page->hold = false;
    closing.join();
    library.join();
    EXPECT_TRUE(removed);
    EXPECT_EQ(page->frames, 1);
}

TEST(CaptureCallbackRoutes, CallsFromLibraryThreadsWhilePagesComeAndGo) {
    // Two library threads call for a context that is routed, removed and routed again: each
    // call either reaches the live page or is abandoned; none reaches a page that is gone.
    const CaptureProgress info = frame();
    Page page;
    std::atomic<bool> stop{false};
    std::atomic<int> abandoned{0}, reached{0};
    std::vector<std::thread> library;
    for (int t = 0; t < 2; ++t) {
        library.emplace_back([&] {
            while (!stop) {
                const int answer = route_capture_callback(&page, &info);
                (answer == kAnswerAbandon ? abandoned : reached)++;
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        const CaptureCallbackRoute route(&page, &Page::onFrame);
        std::this_thread::yield();
    }
    // On a loaded machine the library threads may not have started before the routes are
    // done; let them make a call before stopping them.
    while (abandoned + reached == 0) std::this_thread::yield();
    stop = true;
    for (std::thread& t : library) t.join();
    EXPECT_EQ(page.frames, reached.load());
    EXPECT_GT(abandoned + reached, 0);
}

}  // namespace
}  // namespace scanner
