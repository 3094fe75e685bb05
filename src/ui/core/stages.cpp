// Stage rows, the episode summary and the small duration readers.
#include <cmath>
#include <exception>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/wav.h"
#include "kvbase/errors.h"
#include "kvbase/state.h"
#include "ui/core.h"

namespace ui::core {

namespace steps = kvbase::steps;
namespace state = kvbase::state;

// Works out one status for each stage of an episode and builds the rows and the summary from it.
// stage_status weighs the running step, the evidence on disk and the recorded state, and the order
// of its tests is their priority. stage_rows walks the stages in their listed order, because each
// row needs to know whether all before it are done, and turns a failed evidence or precondition
// check into text in the row. episode_summary then counts over the finished rows without asking
// the disk for the stages again.
StageStatus stage_status(const std::string& running_step, const std::string& name, bool done,
                         const std::string& recorded, bool previous_done) {
    if (running_step == name) return {RUNNING, false};
    // Footage can run beside another step: with "voice" running and clips recorded as running,
    // clips shows as running with the beside flag. With no step running, a recorded "running" is
    // not believed and the tests below decide.
    if (!running_step.empty() && name == "clips" && recorded == state::RUNNING) return {RUNNING, true};
    // Evidence outranks the record, so a stage recorded as failed whose work is now there shows as
    // done.
    if (done) return {DONE, false};
    if (recorded == state::FAILED) return {FAILED, false};
    if (recorded == state::INTERRUPTED) return {STOPPED, false};
    if (previous_done) return {READY, false};
    return {WAITING, false};
}

namespace {

// The step's record in the state file; an empty record when the file cannot be read at all (the context
// answers that with its KVError), so the row comes from the evidence alone.
Json step_record(steps::Context& ctx, const std::string& name, bool& unreadable) {
    // The flag belongs to the caller's loop: after one KVError the remaining rows skip the read.
    // Other exceptions are not caught here.
    if (unreadable) return Json::object();
    try {
        return ctx.state().step(name);
    } catch (const kvbase::errors::KVError&) {
        unreadable = true;
        return Json::object();
    }
}

// A missing field or one that is not text gives "", which stage_status treats as no recorded
// state.
std::string text_at(const Json& record, const char* key) {
    const Json* v = kv::json::member(&record, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

}  // namespace

Json stage_rows(const World& world, int number, const std::string& running_step) {
    steps::Context ctx = world.context(number);
    return stage_rows(ctx, running_step);
}

Json stage_rows(steps::Context& ctx, const std::string& running_step) {
    Json rows = Json::array();
    // Starts true so that the first stage can be ready with nothing before it.
    bool previous_done = true;
    bool unreadable = false;
    // Worked out once and handed to each stage's evidence check. It stands outside the try, so a
    // failure here ends the whole call.
    const bool finished = steps::episode_finished(ctx);
    for (const StageTitle& stage : STAGE_TITLES) {
        const std::string name = stage.name;
        std::unique_ptr<steps::Step> step;
        bool done = false;
        std::string summary;
        // Evidence that cannot be read makes the stage not done and puts the reason in its
        // summary; the row is still built.
        try {
            step = make_step(name);
            std::tie(done, summary) = steps::stage_evidence(ctx, *step, finished);
        } catch (const std::exception& e) {
            done = false;
            summary = fmt::format("this could not be read ({})", e.what());
        }
        const Json record = step_record(ctx, name, unreadable);
        const StageStatus st =
            stage_status(running_step, name, done, text_at(record, "status"), previous_done);
        Json needs = Json::array();
        // Missing preconditions are looked up only for stages that are neither running nor done.
        if (st.status == READY || st.status == FAILED || st.status == STOPPED || st.status == WAITING) {
            try {
                // The step is empty only when make_step threw above. It is tried again here, and a
                // second failure becomes an entry in the needs list.
                if (!step) step = make_step(name);
                // The same list, first thing first, that the command line refuses with.
                for (const steps::Check& c : steps::missing_checks(ctx, *step))
                    needs.push_back(Json{{"text", c.text}, {"fix", c.fix}});
            } catch (const std::exception& e) {
                needs.push_back(
                    Json{{"text", fmt::format("the preconditions could not be read ({})", e.what())},
                         {"fix", ""}});
            }
        }
        Json row = Json::object();
        row["name"] = name;
        row["title"] = stage.title;
        row["blurb"] = stage.blurb;
        row["status"] = st.status;
        row["beside"] = st.beside;
        row["beside_what"] = st.beside ? running_step : "";
        row["summary"] = summary;
        row["count"] = stage_counts(ctx, name);
        row["needs"] = std::move(needs);
        const Json* note = kv::json::member(&record, "note");
        const Json* at = kv::json::member(&record, "at");
        const Json* seconds = kv::json::member(&record, "seconds");
        // A record's note tells of the state it was written in: a row the disk shows as done keeps no
        // "waiting for step 1" from a writer whose work has since been saved from the page.
        const bool record_current = st.status != DONE || text_at(record, "status") == state::DONE;
        row["note"] = note && record_current ? *note : Json("");
        // Unlike the note, the time and the duration are kept even when the record is no longer
        // current.
        row["at"] = at ? *at : Json("");
        row["seconds"] = seconds ? *seconds : Json(0);
        rows.push_back(std::move(row));
        // Uses the evidence and not the shown status, so running a finished stage again does not
        // set later ones back to waiting. One gap holds for the rest: with the first stage done
        // and the second not, the second is ready and an unfinished third waits, even if a later
        // one is done.
        previous_done = previous_done && done;
    }
    return rows;
}

// A running stage counts as unfinished too; empty text means that all rows are done.
std::string first_unfinished(const Json& rows) {
    for (const Json& row : rows) {
        if (row.value("status", "") != DONE) return row.value("name", "");
    }
    return "";
}

Json episode_summary(const World& world, int number, const std::string& running_step) {
    steps::Context ctx = world.context(number);
    Json rows = stage_rows(ctx, running_step);
    long long done = 0;
    bool failed = false;
    bool clips_running = false;
    for (const Json& row : rows) {
        const std::string status = row.value("status", "");
        if (status == DONE) ++done;
        if (status == FAILED) failed = true;
        if (row.value("name", "") == "clips" && status == RUNNING) clips_running = true;
    }
    // The total and the next stage are read here because the rows are moved into the summary
    // below.
    const long long total = static_cast<long long>(rows.size());
    const std::string next = first_unfinished(rows);
    Json summary = Json::object();
    summary["number"] = number;
    summary["topic"] = ctx.topic();
    summary["folder"] = ctx.ep_dir;
    summary["stages"] = std::move(rows);
    summary["done"] = done;
    summary["total"] = total;
    summary["next"] = next;
    summary["finished"] = done == total;
    summary["failed"] = failed;
    // The log and the progress file are read only while the clips row is running, which includes
    // running beside another step.
    summary["footage"] = clips_running ? footage_live(ctx) : Json(nullptr);
    return summary;
}

double wav_seconds(const std::string& path) {
    const auto info = kv::wav::probe_header(path);
    // The rate test keeps the division below from a zero or negative divisor. A header that
    // declares 480000 frames at 48000 gives 10.0.
    if (!info || info->rate <= 0) return 0.0;
    return static_cast<double>(info->declared_frames) / info->rate;
}

// Rounds to whole seconds before splitting, so 59.6 reads "1:00" and not "0:60". Hours appear only
// from one hour on: 3725 gives "1:02:05".
std::string hms(double seconds) {
    const long long whole = static_cast<long long>(std::nearbyint(seconds));
    const long long h = whole / 3600;
    const long long m = whole % 3600 / 60;
    const long long s = whole % 60;
    if (h >= 1) return fmt::sprintf("%d:%02d:%02d", h, m, s);
    return fmt::sprintf("%d:%02d", m, s);
}

// Cuts down and never rounds up, unlike hms: 3725 gives "1 hour 2 minutes", 3600 gives "1 hour"
// and 59 gives "0 minutes".
std::string plain_length(double seconds) {
    const long long whole = static_cast<long long>(std::trunc(seconds));
    const long long h = whole / 3600;
    const long long m = whole % 3600 / 60;
    const auto plural = [](long long n) { return n == 1 ? "" : "s"; };
    if (h && m) return fmt::sprintf("%d hour%s %d minute%s", h, plural(h), m, plural(m));
    if (h) return fmt::sprintf("%d hour%s", h, plural(h));
    return fmt::sprintf("%d minute%s", m, plural(m));
}

}  // namespace ui::core
