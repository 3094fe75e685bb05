// The open episode and its script panel, read afresh at every call: the episode's summary, its film, its
// job and last jobs; the prompt, the saved text, the rules and the summaries.
#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include "common/fs.h"
#include "ui/paste/attach.h"
#include "ui/paste/check.h"
#include "ui/paste/identity.h"
#include "ui/paste/narration.h"
#include "ui/paste/plan_background.h"
#include "ui/paste/plan_make.h"
#include "ui/paste/plan_summary.h"
#include "ui/paste/prompt.h"
#include "ui/paste/save.h"
#include "ui/refusal.h"
#include "ui/webapp.h"

namespace ui::webapp {

// Gathers what the page shows for one open episode and its script panel, and wires the paste
// functions into a struct of callables that App reaches through its paste member. App::episode and
// App::script_panel each take one World at the start and hand it to their reads, so the parts of
// one answer describe the same settings. Both ask for a plan only while no step runs for that
// episode, and drop whatever that request throws. Some failures become a field of the answer
// instead of an error; the others pass up to the caller.
PasteServices default_paste_services() {
    PasteServices s;
    // With no planning entries the answer is 0, since begin() of an empty container must not be
    // dereferenced.
    s.planning_lowest = [] {
        const auto entries = ui::paste::planning_entries();
        return entries.empty() ? 0 : entries.begin()->first;
    };
    s.ensure_plan_soon = [](const ui::core::World& w, int n, const std::string& topic) {
        ui::paste::ensure_plan_soon(w, n, topic);
    };
    s.build_prompt = [](const ui::core::World& w, int n, const std::string& topic) {
        return ui::paste::build_prompt(w, n, topic);
    };
    s.load_saved = [](const ui::core::World& w, int n) { return ui::paste::load_saved(w, n); };
    s.rules_for_display = [](const ui::core::World& w, int n) { return ui::paste::rules_for_display(w, n); };
    s.narration_summary = [](const ui::core::World& w, int n) { return ui::paste::narration_summary(w, n); };
    s.plan_summary = [](const ui::core::World& w, int n) { return ui::paste::plan_summary(w, n); };
    s.same_script_as = [](const ui::core::World& w, const std::string& text, const std::string& path) {
        return ui::paste::same_script_as(w, text, path);
    };
    s.topic_from_script = [](const std::string& text, const std::string& path) {
        return ui::paste::topic_from_script(text, path);
    };
    s.check_script = [](const std::string& text, const std::string& path) { ui::paste::check_script(text, path); };
    s.attach_narration = [](const ui::core::World& w, int n, const std::string& topic, const std::string& text,
                            const std::string& path) {
        return ui::paste::attach_narration(w, n, topic, text, path);
    };
    s.autoplan_and_save = [](const ui::core::World& w, int n, const std::string& topic) {
        return ui::paste::autoplan_and_save(w, n, topic);
    };
    return s;
}

// The call follows symbolic links. It can succeed on a filesystem that keeps no birth time, so the
// returned mask is tested as well, or an unset field would be read as a real time. Nanoseconds
// become the fraction: 100 s and 500000000 ns give 100.5.
std::optional<double> folder_birth_time(const std::string& path) {
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) != 0) return std::nullopt;
    if (!(sx.stx_mask & STATX_BTIME)) return std::nullopt;
    return static_cast<double>(sx.stx_btime.tv_sec) + sx.stx_btime.tv_nsec / 1e9;
}

namespace {

std::string genre_title(const ui::core::World& w) {
    return w.profile ? w.profile->display_name : w.genre_name;
}

// Text, null or other non-numbers read as 0.0, which App::episode handles like a missing start
// time.
double as_real(const Json& v) {
    return v.is_number() ? v.get<double>() : 0.0;
}

}  // namespace

// Returns the Problem for the caller to throw. The number is text so the handler can quote what
// the address said, such as "007", even when it names no valid episode.
Problem App::no_episode(const ui::core::World& w, const std::string& number) {
    const std::string ws = w.workspace();
    return Problem(fmt::format("there is no episode {}", number),
                   fmt::format("no folder for it in {}", ws.empty() ? "the workspace" : ws),
                   "create it from the episode list", 404);
}

// Gives the number back unchanged or throws, so it can stand as a guard in front of a write;
// Handler::_find uses it that way for POST.
int App::existing_episode(int number) const {
    const ui::core::World w = world();
    (void)w.episode_dir(number);  // no workspace: the settings' own refusal says what to set
    const std::vector<int> numbers = w.episode_numbers();
    if (std::find(numbers.begin(), numbers.end(), number) == numbers.end())
        throw no_episode(w, std::to_string(number));
    return number;
}

Json App::episode(int number) {
    const ui::core::World w = world();
    const std::vector<int> numbers = w.episode_numbers();
    if (std::find(numbers.begin(), numbers.end(), number) == numbers.end())
        throw no_episode(w, std::to_string(number));
    // Read once, so the choice to ask for a plan and the summary below go by the same answer.
    const std::string running = runner->running_step_for(number);
    if (running.empty()) {
        // The topic is read inside the try too, so an unreadable one does not fail this view. In
        // script_panel it is read outside, because the panel shows it.
        try {
            paste.ensure_plan_soon(w, number, w.context(number).topic());
        } catch (...) {  // a missing plan never fails the view
        }
    }
    Json out = ui::core::episode_summary(w, number, running);
    if (Json note = ui::paste::plan_judge_note(out.value("folder", std::string())); !note.is_null())
        out["plan_judge"] = std::move(note);
    out["shape"] = shape_summary(w);
    out["genre_title"] = genre_title(w);
    // The rest of the view is still sent when the film's files cannot be read. A package without
    // "bytes" also ends up here, because at() throws.
    try {
        Json pkg = finished(w, number);
        pkg["bytes_human"] = ui::core::human_bytes(pkg.at("bytes"));
        out["result"] = std::move(pkg);
    } catch (const std::exception& e) {
        out["result"] = Json{{"has_video", false},
                             {"error", fmt::format("the finished files could not be read ({})", e.what())}};
    }
    const auto job = runner->active();
    out["job"] = job && job->episode == number ? job->id : std::string();

    // Records from before the folder was made are left out, such as those of an earlier folder
    // with the same number. The two seconds are slack: a folder born at 1002.0 still keeps a job
    // started at 1000.5. With no birth time, born stays 0.0.
    double born = 0.0;
    if (const auto b = birth_time(w.episode_dir(number))) born = *b - 2.0;
    Json recent = Json::array();
    for (const Json& rec : runner->recent(8)) {
        // The cap counts the records kept, not those looked at.
        if (recent.size() >= 4) break;
        const auto ep = rec.find("episode");
        // The type is tested before get, so a record with a missing or textual episode is skipped
        // and does not throw.
        if (ep == rec.end() || !ep->is_number_integer() || ep->get<long long>() != number) continue;
        const auto st = rec.find("started_at");
        double started = st == rec.end() ? 0.0 : as_real(*st);
        // A record with no usable start time takes the folder's own, so it passes the next test
        // and is kept.
        if (started == 0.0) started = born;
        if (started >= born) recent.push_back(rec);
    }
    out["recent_jobs"] = std::move(recent);
    return out;
}

Json App::script_panel(int number) {
    const ui::core::World w = world();
    const std::string topic = w.context(number).topic();
    if (runner->running_step_for(number).empty()) {
        try {
            paste.ensure_plan_soon(w, number, topic);
        } catch (...) {  // a missing plan never fails the panel
        }
    }
    // A failed prompt leaves the text empty and fills prompt_error, so the saved script and the
    // rules still reach the page. The calls below have no such guard, and their exceptions fail
    // the whole panel.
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
    out["rules"] = paste.rules_for_display(w, number);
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
