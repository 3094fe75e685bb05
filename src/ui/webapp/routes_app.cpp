// The Updates card's routes and the end of the interface (update, quit, restart, Check now, the daily
// switch), the uninstall card's two, and the setup window's and the Setup card's installer routes. Thin: the
// App and the machine setup module do the work.
#include <mutex>

#include <fmt/format.h>

#include "common/json.h"
#include "common/text.h"
#include "kvbase/footage_keys.h"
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

Answer r_setup_uninstall_info(Handler& h, const Query&, const Json&) {
    return h.app->uninstall_info();
}

Answer r_setup_uninstall(Handler& h, const Query&, const Json&) {
    return h.app->uninstall();
}

// The body's member trimmed; missing, null or anything but a text counts as not given.
std::string as_sent(const Json& b, const char* key) {
    const auto it = b.find(key);
    return it != b.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A field of blanks alone is a field left empty.
std::string given(const Json& b, const char* key) {
    return kv::text::strip(as_sent(b, key));
}

Answer r_setup_wizard(Handler& h, const Query&, const Json&) {
    return machine::setup_wizard_state(h.app->world());
}

// The setup window's button: the keys it was given, the workspace, then the full installer as a job. What it
// saved stays saved whatever stops it later.
Answer r_setup_wizard_start(Handler& h, const Query&, const Json& b) {
    App& app = *h.app;
    const ui::core::World w = app.world();
    // What can be refused without asking anyone is refused before the first key is written.
    for (const char* vendor : {"pexels", "pixabay"}) {
        if (const std::string bad = kvbase::footage_keys::key_character_problem(as_sent(b, vendor));
            !bad.empty())
            throw Problem("that key was not saved", bad,
                          fmt::format("copy the key from your {} account page and paste it again",
                                      std::string(vendor) == "pixabay" ? "Pixabay" : "Pexels"));
    }
    if (const std::string bad =
            given(b, "workspace").empty() ? "" : ui::name_character(as_sent(b, "workspace"));
        !bad.empty())
        throw Problem("that folder cannot hold the episodes",
                      fmt::format("the folder's name holds {}, which no folder's name can hold", bad),
                      "choose another folder");
    if (!given(b, "workspace").empty()) machine::refuse_unreadable_settings(w);
    Json saved = Json::object();
    for (const char* vendor : {"pexels", "pixabay"}) {
        const std::string key = given(b, vendor);
        if (!key.empty()) saved[vendor] = save_key_route(app, Json{{"vendor", vendor}, {"key", key}});
    }
    // The installer gets the absolute folder that was stored, never the text as typed: it runs in the install
    // root, where a relative path names another folder, and a text beginning with "-" reads as an option.
    std::string workspace;
    if (const std::string typed = given(b, "workspace"); !typed.empty()) {
        try {
            workspace = machine::set_workspace(w, typed)["path"].get<std::string>();
        } catch (const Refusal& e) {
            throw Problem("that folder cannot hold the episodes", e.what(), "choose another folder");
        }
    }
    const machine::Command c = machine::setup_wizard_command(app.world(), workspace);
    const auto job = started_or_problem(app.runner->start("install", c.argv, machine::install_root_of(w), 0, "",
                                                          "setting up this machine", c.env, true),
                                        "the setup could not be started");
    return Json{{"job", job->id}, {"saved", saved}};
}

Answer r_setup_workspace(Handler& h, const Query&, const Json& b) {
    const auto it = b.find("path");
    const std::string path = it != b.end() && it->is_string() ? it->get<std::string>() : std::string();
    try {
        return machine::set_workspace(h.app->world(), path);
    } catch (const Refusal& e) {
        throw Problem("that folder was not accepted", e.what(), "choose another folder");
    }
}

Answer r_setup_install(Handler& h, const Query&, const Json& b) {
    const auto it = b.find("check");
    return h.app->install(it != b.end() && kv::json::truthy(*it));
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
        add_route("GET", "setup/uninstall", {r_setup_uninstall_info, {}});
        add_route("POST", "setup/uninstall", {r_setup_uninstall, {}});
        add_route("GET", "setup/wizard", {r_setup_wizard, {}});
        add_route("POST", "setup/wizard", {r_setup_wizard_start, {}});
        add_route("POST", "setup/workspace", {r_setup_workspace, {}});
        add_route("POST", "setup/install", {r_setup_install, {}});
    });
}

}  // namespace ui::webapp
