// The machine inspection on its own thread: requests read the last complete answer and never wait.
#include <thread>

#include <fmt/format.h>

#include "common/clock.h"
#include "kvbase/steps.h"
#include "ui/webapp.h"

namespace ui::webapp {

namespace {

Clock or_system(Clock clock) {
    if (clock) return clock;
    return [] { return kv::clock::now_seconds(); };
}

}  // namespace

Inspector::Inspector(WorldFn world, InspectFn inspect, Clock clock)
    : world_(std::move(world)), inspect_(std::move(inspect)), clock_(or_system(std::move(clock))) {}

Inspector::~Inspector() { stop(); }

// A call during a running check only sets again_, so however many calls arrive in one pass, they
// add a single further pass. After stop() it does nothing.
void Inspector::start() {
    // Taken before lock_, here and in stop(). _run() takes only lock_, so the worker can finish
    // while its thread is joined under this one.
    const std::lock_guard<std::mutex> threads(thread_lock_);
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (stopped_) return;
        if (busy_) {
            again_ = true;
            return;
        }
        busy_ = true;
    }
    // The last check has said it is done; its thread only has to return.
    if (worker_.joinable()) worker_.join();
    worker_ = std::thread([this] { _run(); });
}

void Inspector::stop() {
    const std::lock_guard<std::mutex> threads(thread_lock_);
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stopped_ = true;
    }
    // Joined with lock_ released, because _run() needs it to store its result and end.
    if (worker_.joinable()) worker_.join();
}

void Inspector::_run() {
    for (;;) {
        std::optional<Json> result;
        std::string error;
        try {
            const ui::core::World world = world_();
            result = inspect_(world);
        } catch (const std::exception& e) {
            error = fmt::format("the machine could not be checked: {}: {}", kvbase::steps::error_kind(e),
                                e.what());
        } catch (...) {
            error = "the machine could not be checked: RuntimeError: an unknown failure";
        }
        // Locked only once the inspection is over, so read() is not held up while it runs.
        const std::lock_guard<std::mutex> hold(lock_);
        // A failed check leaves the earlier data_ and at_ in place and changes error_; a good one
        // empties error_.
        if (result) {
            data_ = std::move(*result);
            at_ = clock_();
        }
        error_ = error;
        ++runs_;
        // Decided under the lock start() uses: a call either sets again_ in time for this test or
        // finds busy_ false and starts a new thread.
        if (again_) {
            again_ = false;
            continue;
        }
        busy_ = false;
        return;
    }
}

Json Inspector::read(double max_age) {
    Json snapshot = Json::object();
    bool fresh = false;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        // With max_age 30 and at_ 100, the answer is fresh at 129 and stale at 130; 0 accepts any
        // age.
        fresh = !data_.is_null() && (max_age == 0 || clock_() - at_ < max_age);
        snapshot["checking"] = busy_;
        snapshot["checked_at"] =
            at_ == 0.0 ? std::string() : kv::clock::stamp("%H:%M:%S", kv::clock::from_seconds(at_));
        snapshot["error"] = error_;
        snapshot["setup"] = data_;
    }
    if (!fresh && !snapshot["checking"].get<bool>()) {
        // start() takes lock_ itself, so the block above must have released it.
        start();
        snapshot["checking"] = true;
    }
    return snapshot;
}

int Inspector::runs() {
    const std::lock_guard<std::mutex> hold(lock_);
    return runs_;
}

}  // namespace ui::webapp
