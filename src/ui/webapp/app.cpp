// The application object: its settings path, the job runner, the machine inspection, the status board, the
// page's last call and the two closing events.
#include <chrono>

#include "ui/machine.h"
#include "ui/paste/plan_background.h"
#include "ui/webapp.h"

namespace ui::webapp {

void Event::set() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        set_ = true;
    }
    cv_.notify_all();
}

bool Event::is_set() {
    const std::lock_guard<std::mutex> hold(lock_);
    return set_;
}

bool Event::wait(double seconds) {
    std::unique_lock<std::mutex> hold(lock_);
    return cv_.wait_for(hold, std::chrono::duration<double>(seconds), [this] { return set_; });
}

App::App(std::string config_path_, Inspector::InspectFn inspect)
    : config_path(std::move(config_path_)), kept_world_(std::make_unique<ui::core::KeptWorld>(config_path)) {
    runner = std::make_shared<ui::jobs::Runner>(world().ui_dir());
    if (!inspect) inspect = [](const ui::core::World& w) { return ui::machine::inspect(w); };
    // The background threads may outlive a request; they hold the settings path and the runner, never the App.
    const std::string path = config_path;
    WorldFn fresh = [path] { return ui::core::World(path); };
    inspector = std::make_shared<Inspector>(fresh, std::move(inspect));
    const std::shared_ptr<ui::jobs::Runner> jobs = runner;
    board = std::make_shared<Board>(fresh, [jobs](int n) { return jobs->running_step_for(n); });
    add_setup_routes();
    add_app_routes();
    add_episode_routes();
}

App::~App() {
    if (inspector) inspector->stop();
    if (board) board->stop();
    ui::paste::wait_for_background_plans();
}

ui::core::World App::world() const {
    return ui::core::World(config_path);
}

std::shared_ptr<Event> App::quit_event() {
    const std::lock_guard<std::mutex> hold(events_lock_);
    return quit_;
}

std::shared_ptr<Event> App::restart_event() {
    const std::lock_guard<std::mutex> hold(events_lock_);
    return restart_;
}

void App::set_quit() {
    std::shared_ptr<Event> e;
    {
        const std::lock_guard<std::mutex> hold(events_lock_);
        if (!quit_) quit_ = std::make_shared<Event>();
        e = quit_;
    }
    e->set();
}

void App::set_restart() {
    std::shared_ptr<Event> e;
    {
        const std::lock_guard<std::mutex> hold(events_lock_);
        if (!restart_) restart_ = std::make_shared<Event>();
        e = restart_;
    }
    e->set();
}

}  // namespace ui::webapp
