#include "ui/paste/plan_make.h"

#include <filesystem>

#include "common/clock.h"
#include "common/fs.h"
#include "common/text.h"
#include "kvbase/autoplan.h"
#include "kvbase/config.h"
#include "kvbase/reading.h"
#include "kvbase/script_reading.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_paste.h"
#include "ui/paste/attach.h"
#include "ui/paste/check.h"
#include "ui/paste/narration.h"
#include "ui/paste/plan_summary.h"
#include "ui/paste/read.h"
#include "ui/paste/save.h"

namespace ui::paste {

namespace {

namespace fs = std::filesystem;
using kv::json::Json;

const char* const MADE_HERE = "made from the script";
const char* const FROM_FOLDER = "the plan files already in the episode";

// PLANNING has a small lock of its own, taken only to copy or change an entry: the page reads it from other
// threads while the plan lock's holder works.
std::mutex& planning_lock() {
    static std::mutex m;
    return m;
}
std::map<int, PlanningEntry>& planning() {
    static std::map<int, PlanningEntry> p;
    return p;
}

// The gate run behind plan making's checks; tests put a refusing one in its place.
std::mutex& gates_lock() {
    static std::mutex m;
    return m;
}
GateRunner& gates_hook() {
    static GateRunner run;
    return run;
}
GateRunner plan_gates() {
    std::lock_guard hold(gates_lock());
    return gates_hook() ? gates_hook() : GateRunner(run_all_gates);
}

// The tables render as a pasted answer and pass every gate with the factory against the attached script.
bool tables_pass(const core::World& world, int number, std::string_view topic, const Json& tables) {
    if (tables.empty()) return false;
    const Json report =
        check(world, number, topic, kvbase::autoplan::tables_text(tables), true, plan_gates());
    return report.value("ok", false) == true;
}

Json failing_of(const Json& report) {
    Json failing = Json::array();
    if (const Json* gates = kv::json::member(&report, "gates"); gates && gates->is_array())
        for (const Json& row : *gates) {
            const std::string state = row.value("state", "");
            if (state == "pass" || state == "skipped" || state == "warn") continue;
            std::string title = row.value("title", "");
            const std::string name = row.value("name", "");
            failing.push_back({{"name", name}, {"title", title.empty() ? name : title},
                               {"message", row.value("message", "")}});
        }
    if (failing.empty() && report.value("ok", false) != true)
        failing.push_back({{"name", "package"}, {"title", "the package"}, {"message", "the package was not written"}});
    return failing;
}

}  // namespace

std::recursive_mutex& _PLAN_LOCK() {
    static std::recursive_mutex m;
    return m;
}

std::optional<PlanningEntry> planning_entry(int number) {
    std::lock_guard hold(planning_lock());
    const auto it = planning().find(number);
    if (it == planning().end()) return std::nullopt;
    return it->second;
}

std::map<int, PlanningEntry> planning_entries() {
    std::lock_guard hold(planning_lock());
    return planning();
}

void set_plan_gates_for_tests(GateRunner run) {
    std::lock_guard hold(gates_lock());
    gates_hook() = std::move(run);
}

std::function<void(const std::string&)> _planning_say(int number) {
    return [number](const std::string& line) {
        const std::string trimmed = kv::text::strip(line);
        if (trimmed.empty()) return;
        std::lock_guard hold(planning_lock());
        const auto it = planning().find(number);
        if (it == planning().end()) return;
        if (trimmed != it->second.text) it->second.at = kv::clock::now_seconds();
        it->second.text = trimmed;
    };
}

Json _autoplan_and_save(const core::World& world, int number, std::string_view topic) {
    namespace G = kvbase::write_gates;
    // 1. A complete script, or nothing to plan.
    const auto [script, numbers] = narration_script(world, number);
    if (script.empty())
        return Json{{"saved", false}, {"why", "no complete script is attached"}, {"failing", Json::array()}};
    const fs::path ep_dir = world.episode_dir(number);
    const fs::path plan = ep_dir / "plan";

    // 2. Asked before anything changes.
    const bool older = _plan_made_by_older_program(ep_dir);
    const std::string older_version = older ? _plan_version(plan) : "";

    // 3. The folder's own tables, when they pass against this script.
    std::string text, source;
    if (!older) {
        const Json saved = _saved_tables(plan);
        if (tables_pass(world, number, topic, saved)) {
            text = kvbase::autoplan::tables_text(saved);
            source = FROM_FOLDER;
        }
    }

    // 4. Else tables made from the script, with the picture model's reading when there is one.
    std::optional<Json> reading;
    // The reading of the script's English the tables are made with, kept beside them once they are saved.
    std::optional<kvbase::english::Reading> english;
    // A judge that is set up and could not be started is said on the page, as the command line says it.
    std::string judge, judge_next;
    if (source.empty()) {
        // The tables are made to the episode's own format, as its build judges them.
        const EpisodeFormat format = episode_format(world, number);
        if (!format.shape)
            throw std::runtime_error(format.why.empty() ? "the episode shape could not be worked out"
                                                        : format.why);
        G::Shape shape = *format.shape;
        // The chunks the episode takes in, long ones split, as the check reads the attached script.
        const kvbase::write_paste::TakenScript taken = kvbase::write_paste::take_whole_script(script);
        const std::vector<std::string> bodies =
            taken.found && taken.problem.empty() ? taken.chunks.bodies : G::parse_chunks(script).bodies;
        shape.rescale(static_cast<long long>(bodies.size()));
        try {
            kvbase::steps::Context ctx = world.context(number);
            std::vector<std::string> trouble;
            reading = kvbase::reading::read_for_plan(ctx, std::string(topic), bodies, _planning_say(number),
                                                     &trouble);
            if (!reading && !trouble.empty()) {
                judge = std::string(JUDGE_NOT_STARTED) + ": " + trouble.front();
                if (trouble.size() > 1)
                    judge +=
                        "; its last lines: " +
                        kv::text::join(" | ", std::vector<std::string>(trouble.begin() + 1, trouble.end()));
                judge_next = "mend what its lines name (or set " +
                             kvbase::config::key_name(ctx.cfg, "vision.launcher") +
                             " to your own judge's command), then attach the script again";
            }
        } catch (...) {
            reading.reset();
        }
        _planning_say(number)(std::string(SAY_PLANNING));
        const double wpm = shape.wpm > 0.0 ? shape.wpm : 171.0;
        english = kvbase::script_reading::of_bodies(bodies);
        const Json tables = kvbase::autoplan::build_tables(bodies, shape, topic, number, wpm,
                                                           reading ? &*reading : nullptr, &*english);
        text = kvbase::autoplan::tables_text(tables);
        source = MADE_HERE;
    }

    // 5-7. The save and its failing gates.
    _planning_say(number)(std::string(SAY_CHECKING));
    auto [report, written] = save(world, number, topic, text, source, plan_gates());
    Json failing = failing_of(report);

    // The script is taken in: its reading is kept with the package, read now when the plan was kept.
    if (!written.empty())
        kvbase::script_reading::keep(plan, english ? std::move(*english) : kvbase::english::Reading{});

    // 8. An older program's plan that still passes stays.
    std::string note;
    if (written.empty() && older && !failing.empty()) {
        const Json saved = _saved_tables(plan);
        if (tables_pass(world, number, topic, saved)) {
            note = "the plan this version makes was refused by a gate (" +
                   failing.front().value("message", std::string()) + "), so the plan made by version " +
                   (older_version.empty() ? std::string("an earlier one") : older_version) +
                   " stays; the next update tries again";
            written = plan.string();
            failing = Json::array();
        }
    }

    // 9-10. The verdict, whole.
    fs::create_directories(plan);
    const kv::json::ParseResult previous = kv::json::try_load(plan / ATTACH_REPORT);
    const Json* was_complete = previous && previous.value.is_object()
                                   ? kv::json::member(&previous.value, "reading_complete")
                                   : nullptr;
    std::string place;
    if (reading && reading->is_object())
        if (const Json* p = kv::json::member(&*reading, "place"); p && p->is_string()) place = p->get<std::string>();
    Json verdict = Json::object();
    verdict["saved"] = !written.empty();
    verdict["failing"] = failing;
    verdict["source"] = source;
    verdict["version"] = program_version();
    verdict["note"] = note;
    verdict["reading"] = place;
    verdict["reading_complete"] = reading ? kvbase::reading::complete(*reading) : false;
    verdict["reading_asked_again"] =
        was_complete && was_complete->is_boolean() && !was_complete->get<bool>() ? program_version() : "";
    verdict["when"] = kv::clock::stamp("%Y-%m-%d %H:%M:%S");
    // Said only when a judge that is set up could not be started, so other verdicts keep their shape.
    if (!judge.empty()) {
        verdict["judge"] = judge;
        verdict["judge_next"] = judge_next;
    }
    kv::json::DumpOptions opts;
    opts.indent = 1;
    kv::fs::AtomicWriteOptions mode;
    mode.mode = kvbase::write_paste::script_file_mode(world.episode_dir(number));
    kv::fs::atomic_write(plan / ATTACH_REPORT, kv::json::dumps(verdict, opts), mode);

    // 11. The summary as it now reads, with this attempt's outcome.
    Json out = plan_summary(world, number);
    out["saved"] = !written.empty() && out["saved"] == true;
    out["failing"] = failing;
    out["made_here"] = source == MADE_HERE;
    return out;
}

Json autoplan_and_save(const core::World& world, int number, std::string_view topic) {
    std::lock_guard plan_hold(_PLAN_LOCK());
    {
        std::lock_guard hold(planning_lock());
        const double now = kv::clock::now_seconds();
        planning()[number] = PlanningEntry{kv::clock::stamp("%H:%M"), std::string(SAY_STARTING), now, now};
    }
    struct Drop {
        int number;
        ~Drop() {
            std::lock_guard hold(planning_lock());
            planning().erase(number);
        }
    } drop{number};
    Json answer = _autoplan_and_save(world, number, topic);
    try {
        kvbase::autoplan::restamp_kit(world.episode_dir(number));
    } catch (...) {
        // the kit's runtime words are a courtesy; the plan stands without them
    }
    return answer;
}

}  // namespace ui::paste
