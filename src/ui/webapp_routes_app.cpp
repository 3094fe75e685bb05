// The Updates card's routes and the end of the interface: update, quit, restart, Check now and the daily
// switch. Thin: the App and the machine setup module do the work.
#include <mutex>

#include "ui/machine.h"
#include "ui/refusal.h"
#include "ui/webapp.h"

namespace ui::webapp {

namespace {

Answer r_setup_update(Handler& h, const Query&, const Json&) {
    return h.app->update();
}

Answer r_setup_quit(Handler& h, const Query&, const Json&) {
    return h.app->quit();
}

Answer r_setup_restart(Handler& h, const Query&, const Json&) {
    return h.app->restart();
}

Answer r_setup_update_check(Handler& h, const Query&, const Json&) {
    const ui::core::World w = h.app->world();
    Json state = machine::update_state(&w.cfg, true);
    h.app->inspector->start();
    return state;
}

Answer r_setup_update_auto(Handler& h, const Query&, const Json& b) {
    Json answer;
    try {
        answer = machine::set_auto_update(h.app->world(), b.contains("on") ? b["on"] : Json(nullptr));
    } catch (const Refusal& e) {
        throw Problem("the switch was not understood", e.what(), "press the button on the card");
    }
    h.app->inspector->start();
    return answer;
}

}  // namespace

void add_app_routes() {
    static std::once_flag once;
    std::call_once(once, [] {
        add_route("POST", "setup/update", {r_setup_update, {}});
        add_route("POST", "setup/quit", {r_setup_quit, {}});
        add_route("POST", "setup/restart", {r_setup_restart, {}});
        add_route("POST", "setup/update/check", {r_setup_update_check, {}});
        add_route("POST", "setup/update/auto", {r_setup_update_auto, {}});
    });
}

}  // namespace ui::webapp
