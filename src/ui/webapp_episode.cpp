// The open episode and its script panel, read afresh at every call: the episode's summary, its film, its
// job and last jobs; the prompt, the saved text, the rules and the summaries.
#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include "common/fs.h"
#include "ui/paste_check.h"
#include "ui/paste_save.h"
#include "ui/refusal.h"
#include "ui/webapp.h"

namespace ui::webapp {

// Builds the JSON for one episode's page and for its script panel, from a world taken anew in each
// call. Both first ask for a plan if no step is running for the episode, then gather their parts
// from the runner, the disk and the paste services. Those services are a table of functions, and
// the defaults set here either work through ui::paste, answer with an empty value, or throw. Parts
// that may fail are caught one by one, so the rest of the answer still reaches the page.
PasteServices default_paste_services() {
    PasteServices s;
    // The planning table, the plan request, the prompt and the two summaries come with the script panel's
    // plan unit; until it is linked in, nothing is being planned and the prompt says it is not there.
    s.planning_lowest = [] { return 0; };
    s.ensure_plan_soon = [](const ui::core::World&, int, const std::string&) {};
    // script_panel catches this and sends the text as `prompt_error`, so the panel still opens
    // with an empty prompt.
    s.build_prompt = [](const ui::core::World&, int, const std::string&) -> std::string {
        throw std::runtime_error("the prompt cannot be made by this copy of the program");
    };
    s.load_saved = [](const ui::core::World& w, int n) { return ui::paste::load_saved(w, n); };
    s.rules_for_display = [](const ui::core::World& w) { return ui::paste::rules_for_display(w); };
    s.narration_summary = [](const ui::core::World&, int) { return Json(nullptr); };
    s.plan_summary = [](const ui::core::World&, int) { return Json(nullptr); };
    s.same_script_as = [](const ui::core::World&, const std::string&, const std::string&) { return 0; };
    s.topic_from_script = [](const std::string&, const std::string&) { return std::string(); };
    s.attach_narration = [](const ui::core::World&, int, const std::string&, const std::string&,
                            const std::string&) -> Json {
        throw ui::Refusal("scripts cannot be attached by this copy of the program");
    };
    s.autoplan_and_save = [](const ui::core::World&, int, const std::string&) { return Json(nullptr); };
    return s;
}

// Gives seconds since the epoch with a fraction, or nothing when the path cannot be examined or
// has no recorded birth time.
std::optional<double> folder_birth_time(const std::string& path) {
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) != 0) return std::nullopt;
    // The call can succeed on a file system that keeps no birth time; only this bit tells whether
    // stx_btime was filled in.
    if (!(sx.stx_mask & STATX_BTIME)) return std::nullopt;
    return static_cast<double>(sx.stx_btime.tv_sec) + sx.stx_btime.tv_nsec / 1e9;
}

namespace {

std::string genre_title(const ui::core::World& w) {
    return w.profile ? w.profile->display_name : w.genre_name;
}

double as_real(const Json& v) {
    return v.is_number() ? v.get<double>() : 0.0;
}

}  // namespace

Json App::episode(int number) {
    const ui::core::World w = world();
    const std::vector<int> numbers = w.episode_numbers();
    // An unknown number ends here with a 404, before a plan is requested or a folder is read.
    if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) {
        const std::string ws = w.workspace();
        throw Problem(fmt::format("there is no episode {}", number),
                      fmt::format("no folder for it in {}", ws.empty() ? "the workspace" : ws),
                      "create it from the episode list", 404);
    }
    const std::string running = runner->running_step_for(number);
    if (running.empty()) {
        try {
            // The topic is read inside the try as well, so a failure there does not fail the view
            // either.
            paste.ensure_plan_soon(w, number, w.context(number).topic());
        } catch (...) {  // a missing plan never fails the view
        }
    }
    Json out = ui::core::episode_summary(w, number, running);
    out["shape"] = shape_summary(w);
    out["genre_title"] = genre_title(w);
    // A failure to read the film is confined to `result`, which then says there is no video and
    // why.
    try {
        Json pkg = finished(w, number);
        pkg["bytes_human"] = ui::core::human_bytes(pkg.at("bytes"));
        out["result"] = std::move(pkg);
    } catch (const std::exception& e) {
        out["result"] = Json{{"has_video", false},
                             {"error", fmt::format("the finished files could not be read ({})", e.what())}};
    }
    const auto job = runner->active();
    // The active job may belong to another episode; the id is then left empty.
    out["job"] = job && job->episode == number ? job->id : std::string();

    // Jobs older than the folder belong to an earlier episode of the same number. A folder born at
    // 1000.0 gives 998.0: a job started at 999.2 is kept, one started at 997.0 is not. With no
    // birth time the limit stays 0.
    double born = 0.0;
    if (const auto b = birth_time(w.episode_dir(number))) born = *b - 2.0;
    Json recent = Json::array();
    // The 8 records are requested before the filter by episode, so jobs of other episodes use up
    // places and fewer than 4 may remain.
    for (const Json& rec : runner->recent(8)) {
        if (recent.size() >= 4) break;
        const auto ep = rec.find("episode");
        if (ep == rec.end() || !ep->is_number_integer() || ep->get<long long>() != number) continue;
        const auto st = rec.find("started_at");
        double started = st == rec.end() ? 0.0 : as_real(*st);
        // A record with no usable start time is given the limit itself and so passes the test
        // below.
        if (started == 0.0) started = born;
        if (started >= born) recent.push_back(rec);
    }
    out["recent_jobs"] = std::move(recent);
    return out;
}

Json App::script_panel(int number) {
    const ui::core::World w = world();
    // Unlike in episode(), this is outside a try: the topic is part of the answer, and a failure
    // to read it ends the call.
    const std::string topic = w.context(number).topic();
    if (runner->running_step_for(number).empty()) {
        try {
            paste.ensure_plan_soon(w, number, topic);
        } catch (...) {  // a missing plan never fails the panel
        }
    }
    // On failure the prompt stays empty and the second string holds the reason; both are sent in
    // either case.
    std::string prompt;
    std::string prompt_error;
    try {
        prompt = paste.build_prompt(w, number, topic);
    } catch (const std::exception& e) {
        prompt_error = e.what();
    } catch (...) {
        prompt_error = "the prompt could not be made";
    }
    const auto [saved, saved_from] = paste.load_saved(w, number);

    Json out = Json::object();
    out["number"] = number;
    out["topic"] = topic;
    out["genre_title"] = genre_title(w);
    out["rules"] = paste.rules_for_display(w);
    out["prompt"] = prompt;
    out["prompt_error"] = prompt_error;
    out["saved"] = saved;
    out["saved_from"] = saved_from;
    out["narration"] = paste.narration_summary(w, number);
    out["plan"] = paste.plan_summary(w, number);
    out["shape"] = shape_summary(w);
    out["plan_dir"] = kv::fs::join(w.episode_dir(number), "plan");
    return out;
}

}  // namespace ui::webapp
