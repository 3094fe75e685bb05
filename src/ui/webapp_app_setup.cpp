// The application object's update, quit and restart: the update is the front end's own `update --yes` as an
// exclusive job the page follows; quit and restart only raise the flags the start-up's watcher acts on.
#include <fmt/format.h>

#include "ui/machine.h"
#include "ui/webapp.h"

namespace ui::webapp {

namespace {

// Checks for an update, starts it as a job and answers with the job's id, or throws a Problem that
// carries what happened, why and what to do next. The update goes through its checks in order, and
// a job is started only after both have passed; quit and restart just set a flag and answer. The
// helper here turns a missing key, a non-string value or a non-object into an empty string, so
// building a message does not fail on an incomplete state.
std::string text_at(const Json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

}  // namespace

Json App::update() {
    const ui::core::World w = world();
    const Json state = machine::update_state(&w.cfg, true);
    // An absent key counts as false, here and for `newer`, so a job starts only when the state
    // says yes to both.
    if (!state.value("enabled", false))
        throw Problem("this copy cannot check for updates", text_at(state, "reason"),
                      "download the newest zip from your receipt link and copy it over the folder "
                      "(docs/SETUP.md, section 9)");
    if (!state.value("newer", false))
        throw Problem("you have the newest version",
                      fmt::format("this is version {}", state.contains("current") ? text_at(state, "current") : "?"),
                      "nothing to do");
    const std::string latest = text_at(state, "latest");
    const auto argv = ui::jobs::episode_command("update", 0, {"--yes"}, w.config_path);
    const std::string title = state.contains("latest") ? fmt::format("updating to {}", latest) : "updating to the newest version";
    auto [job, refusal] = runner->start("update", argv, ui::core::PRODUCT_DIR(), 0, "", title,
                                        {{"KV_PROGRESS_JSON", "1"}}, true);
    // No job means the runner refused, and its own words become the reason shown.
    if (!job)
        throw Problem("the update could not be started", refusal, "wait for the running job to finish, or stop it");
    // A job can come back already failed. Its failure record then supplies the three texts, with a
    // general first one if its "what" is empty.
    if (job->field("state") == "failed") {
        const Json failure = job->field("failure");
        const std::string what = text_at(failure, "what");
        throw Problem(what.empty() ? "the update could not be started" : what, text_at(failure, "why"),
                      text_at(failure, "next"));
    }
    return Json{{"job", job->id}, {"latest", latest}};
}

Json App::quit() {
    set_quit();
    return Json{{"closing", true}};
}

Json App::restart() {
    set_restart();
    return Json{{"restarting", true}, {"version", product_version()}};
}

}  // namespace ui::webapp
