#include "ui/paste/plan_background.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "ui/paste/narration.h"
#include "ui/paste/plan_make.h"
#include "ui/paste/plan_summary.h"
#include "ui/paste/text.h"

namespace ui::paste {

namespace {

namespace fs = std::filesystem;
using kv::json::Json;

// A plan thread's own state, shared with the view that started it.
struct PlanThread {
    PlanThread(const core::World& w, std::string t) : world(w), topic(std::move(t)) {}
    core::World world;
    std::string topic;
    std::mutex lock;
    std::condition_variable done_cv;
    bool done = false;
    std::thread worker;  // joined by the next thread of its episode, or by wait_for_background_plans
    // Not joined by then: the process is ending (the registry goes), or this is the thread's own last
    // hold on its state; either way it runs to its end on its own.
    ~PlanThread() {
        if (worker.joinable()) worker.detach();
    }
};

// _ENSURE: guarded by its own small lock, taken only to look up or record a thread.
std::mutex& ensure_lock() {
    static std::mutex m;
    return m;
}
std::map<int, std::shared_ptr<PlanThread>>& ensure_threads() {
    static std::map<int, std::shared_ptr<PlanThread>> t;
    return t;
}

bool judged_and_current(const fs::path& ep_dir) {
    return _judged_by_this_version(ep_dir) && !_plan_made_by_older_program(ep_dir);
}

}  // namespace

Json _ensure_plan(const core::World& world, int number, std::string_view topic) {
    const fs::path ep_dir = world.episode_dir(number);
    if (!_judged_by_this_version(ep_dir)) {
        std::lock_guard hold(_PLAN_LOCK());
        if (split_long_chunks(world, number, topic) != 0) return autoplan_and_save(world, number, topic);
    }
    const Json summary = plan_summary(world, number);
    const bool saved = summary["saved"] == true;
    if (saved && _film_finished(ep_dir)) return summary;
    if (saved && !_plan_made_by_older_program(ep_dir)) return summary;
    if (judged_and_current(ep_dir)) return summary;
    std::lock_guard hold(_PLAN_LOCK());
    if (judged_and_current(ep_dir)) return plan_summary(world, number);
    return autoplan_and_save(world, number, topic);
}

std::optional<Json> ensure_plan(const core::World& world, int number, std::string_view topic) {
    if (narration_script(world, number).first.empty()) return std::nullopt;
    std::unique_lock hold(_PLAN_LOCK(), std::try_to_lock);
    if (!hold.owns_lock()) return plan_summary(world, number);
    return _ensure_plan(world, number, topic);
}

namespace {

// The episode's plan thread, started under the registry's lock; none while the last one still runs.
std::shared_ptr<PlanThread> start_plan_thread(const core::World& world, int number, std::string_view topic) {
    std::shared_ptr<PlanThread> state;
    std::lock_guard hold(ensure_lock());
    auto& slot = ensure_threads()[number];
    if (slot) {
        {
            std::lock_guard s(slot->lock);
            if (!slot->done) return nullptr;
        }
        // It said it is done; it only has to return.
        if (slot->worker.joinable()) slot->worker.join();
    }
    state = std::make_shared<PlanThread>(world, std::string(topic));
    slot = state;
    state->worker = std::thread([state, number] {
        const std::string name = "ensure-plan-" + std::to_string(number);
        ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
        try {
            ensure_plan(state->world, number, state->topic);
        } catch (...) {
            // a background plan's failure shows as the verdict it left, or as no plan; the view goes on
        }
        std::lock_guard s(state->lock);
        state->done = true;
        state->done_cv.notify_all();
    });
    return state;
}

}  // namespace

bool ensure_plan_soon(const core::World& world, int number, std::string_view topic) {
    const std::shared_ptr<PlanThread> state = start_plan_thread(world, number, topic);
    if (!state) return false;
    std::unique_lock s(state->lock);
    state->done_cv.wait_for(s, std::chrono::duration<double>(ENSURE_WAIT), [&] { return state->done; });
    return true;
}

void wait_for_background_plans() {
    std::vector<std::thread> running;
    {
        std::lock_guard hold(ensure_lock());
        for (auto& [number, state] : ensure_threads())
            if (state->worker.joinable()) running.push_back(std::move(state->worker));
    }
    for (std::thread& t : running) t.join();
}

Json planning_view(int number) {
    const std::optional<PlanningEntry> e = planning_entry(number);
    if (!e) return nullptr;
    const double now = kv::clock::now_seconds();
    const double t0 = e->t0 != 0.0 ? e->t0 : now;
    const double at = e->at != 0.0 ? e->at : now;
    Json out = Json::object();
    out["started"] = e->started;
    out["text"] = e->text;
    out["elapsed"] = static_cast<long long>(now - t0);
    out["still"] = static_cast<long long>(now - at);
    return out;
}

}  // namespace ui::paste
