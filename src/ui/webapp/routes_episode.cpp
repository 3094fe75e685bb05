// The page's episode and job routes: the whole program's state, a new episode, a job followed and stopped,
// one episode with its script panel, and the script attached, checked, saved and run. Thin: the App, its
// job runner and the script panel module do the work; no route does pipeline work itself.
#include <algorithm>
#include <mutex>

#include <fmt/format.h>

#include "common/text.h"
#include "ui/paste/check.h"
#include "ui/paste/plan_background.h"
#include "ui/paste/save.h"
#include "ui/refusal.h"
#include "ui/webapp.h"

namespace ui::webapp {

namespace {

// A body field read unchanged: "" when absent or null; a value that is not text as its JSON text.
std::string unchanged(const Json& b, const char* key) {
    const auto it = b.find(key);
    if (it == b.end() || it->is_null()) return "";
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string trimmed(const Json& b, const char* key) {
    return kv::text::strip(unchanged(b, key));
}

Answer r_state(Handler& h, const Query&, const Json&) {
    App::StateText made = h.app->state_text();
    return Raw{"", "application/json; charset=utf-8", std::move(made.etag), std::move(made.text)};
}

Answer r_episodes_new(Handler& h, const Query&, const Json& b) {
    return h.app->new_episode(unchanged(b, "topic"), unchanged(b, "text"), unchanged(b, "path"));
}

Answer r_job(Handler& h, const Query& q, const Json&) {
    const std::string id = _str(q, "id");
    if (id.empty()) throw Problem("no job was named", "", "reload the page");
    const long long since = std::max(0LL, _int(q, "since"));
    // An id that is not a plain file name names no job: the runner opens nothing for it.
    auto snapshot = h.app->runner->get(id, since);
    if (!snapshot) throw Problem("that job is not on this machine", "no record of " + id, "reload the page", 404);
    return std::move(*snapshot);
}

Answer r_job_stop(Handler& h, const Query&, const Json& b) {
    const std::string id = trimmed(b, "id");
    const auto job = h.app->runner->active();
    // A job that ended before the stop reached it keeps its own ending, and the page is told so.
    const auto ended = [&] {
        return Problem("that job has ended", "it ended before the stop reached it, so nothing was stopped",
                       "its record on the page says how it ended");
    };
    if (!job || id.empty() || job->id != id) {
        const auto known = id.empty() ? std::nullopt : h.app->runner->get(id, 1);
        if (known && known->value("state", std::string()) != "running") throw ended();
        throw Problem("that job is not running", "nothing was stopped", "reload the page to see what is running now");
    }
    if (!job->stop()) throw ended();
    return Json{{"stopping", true}};
}

Answer r_ep_detail(Handler& h, long n, const Query&, const Json&) {
    const int number = static_cast<int>(n);
    Json out = h.app->episode(number);
    out["planning"] = ui::paste::planning_view(number);
    return out;
}

Answer r_ep_script(Handler& h, long n, const Query&, const Json&) {
    return h.app->script_panel(static_cast<int>(n));
}

// A pasted text reaches the disk (the box's draft, the plan) unless it holds a control character that no
// script holds: the ones the build reads as a space or a line end (VT, FF, the separators, NEL) it may.
std::string kept_off_disk(const std::string& text) {
    for (char32_t cp : kv::text::to_code_points(text))
        if (kv::text::is_control(cp, true) && !kv::text::is_space_char(cp))
            return ui::control_character(kv::text::from_code_point(cp), true);
    return "";
}

void refuse_control(const std::string& text) {
    if (const std::string bad = kept_off_disk(text); !bad.empty())
        throw Problem("that text was not kept",
                      fmt::format("it holds a control character ({}), which no script holds", bad),
                      "paste the script again as plain text");
}

Answer r_ep_narration(Handler& h, long n, const Query&, const Json& b) {
    const int number = static_cast<int>(n);
    const ui::core::World w = h.app->world();
    const std::string topic = w.context(number).topic();  // no workspace: its KVError
    Json attached;
    try {
        attached = h.app->paste.attach_narration(w, number, topic, unchanged(b, "text"), unchanged(b, "path"));
    } catch (const ui::Refusal& e) {
        throw Problem("that script was not attached", e.what(), "fix that and press Use this script again");
    }
    // Made inside the request: the episode view's polls show its line meanwhile.
    attached["plan"] = h.app->paste.autoplan_and_save(w, number, topic);
    h.app->board->invalidate();
    return attached;
}

Answer r_ep_check(Handler& h, long n, const Query&, const Json& b) {
    const int number = static_cast<int>(n);
    const ui::core::World w = h.app->world();
    const std::string topic = w.context(number).topic();
    const std::string text = unchanged(b, "text");
    // The check says what the build says of any text, a control character included (its charset gate).
    Json report = ui::paste::check(w, number, topic, text, false);
    // Every check is also the box's autosave, of a text that may be kept.
    if (kept_off_disk(text).empty()) ui::paste::save_draft(w, number, text);
    return report;
}

Answer r_ep_save(Handler& h, long n, const Query&, const Json& b) {
    const int number = static_cast<int>(n);
    const ui::core::World w = h.app->world();
    const std::string topic = w.context(number).topic();
    const std::string text = unchanged(b, "text");
    refuse_control(text);
    auto [report, folder] = ui::paste::save(w, number, topic, text);
    Json out = Json::object();
    // A failing gate is an answer, not a problem: the page shows the failing rows.
    out["saved"] = !folder.empty();
    out["report"] = std::move(report);
    if (!folder.empty()) {
        out["plan_dir"] = folder;
        h.app->board->invalidate();
    }
    return out;
}

Answer r_ep_run(Handler& h, long n, const Query&, const Json& b) {
    return h.app->run_stage(static_cast<int>(n), trimmed(b, "step"));
}

}  // namespace

void add_episode_routes() {
    static std::once_flag once;
    std::call_once(once, [] {
        add_route("GET", "state", {r_state, {}});
        add_route("POST", "episodes/new", {r_episodes_new, {}});
        add_route("GET", "job", {r_job, {}});
        add_route("POST", "job/stop", {r_job_stop, {}});
        add_route("GET", "episode/", {{}, r_ep_detail});
        add_route("GET", "episode/script", {{}, r_ep_script});
        add_route("POST", "episode/narration", {{}, r_ep_narration});
        add_route("POST", "episode/check", {{}, r_ep_check});
        add_route("POST", "episode/save", {{}, r_ep_save});
        add_route("POST", "episode/run", {{}, r_ep_run});
    });
}

}  // namespace ui::webapp
