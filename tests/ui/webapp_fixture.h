#pragma once
// A clock the test moves, and a piece of work the test holds until it lets it go.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "ui/wait_util.h"
#include "ui/webapp.h"

namespace ui_test {

struct ManualClock {
    std::shared_ptr<std::atomic<double>> now = std::make_shared<std::atomic<double>>(1.8e9);
    ui::webapp::Clock fn() const {
        auto n = now;
        return [n] { return n->load(); };
    }
    void advance(double s) { now->store(now->load() + s); }
};

// Work that waits until released, and counts how often it was started.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> calls{0};
    std::atomic<int> waiting{0};
    void pass() {
        ++calls;
        std::unique_lock<std::mutex> hold(m);
        ++waiting;
        cv.wait(hold, [this] { return open; });
        --waiting;
    }
    void release() {
        {
            const std::lock_guard<std::mutex> hold(m);
            open = true;
        }
        cv.notify_all();
    }
    void close() {
        const std::lock_guard<std::mutex> hold(m);
        open = false;
    }
};


}  // namespace ui_test
