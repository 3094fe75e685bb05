/*
 * Keeps an episode's step records and event history in one JSON document that is held in memory
 * and written back whole. load reads the document or starts a new one, and its fills and
 * corrections stay in memory. step hands out live records inside the document; mark changes one,
 * adds to the history and ends in save. A change made through step alone reaches the disk only
 * with a later mark or save. mark and save hold the object's lock, while step and note_for take
 * none.
 */
#include "kvbase/state.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include "common/clock.h"
#include "common/fs.h"
#include "common/json.h"
#include "common/owned.h"
#include "common/text.h"

namespace kvbase::state {

namespace fs = std::filesystem;

namespace {

// With the pause below this bounds the waiting in save at 40 * 0.05 s = 2 s, the writes not
// counted. The lock is held throughout, so another thread's mark on the same object waits as long.
constexpr int REPLACE_ATTEMPTS = 40;
constexpr double REPLACE_PAUSE = 0.05;

// Null counts as zero. A value that is neither null nor a number, false included, does not.
bool is_zero(const Json& v) {
    if (v.is_number_integer() || v.is_number_unsigned()) return v.get<long long>() == 0;
    if (v.is_number_float()) return v.get<double>() == 0.0;
    return v.is_null();
}

// round(x, 1): an integer stays an integer, a fraction rounds half to even.
Json round1(const Json& v) {
    // 12.25 gives 12.2, and 7 stays 7. Null becomes 0, so a history record holds a number even
    // then.
    if (v.is_number_float()) return kv::text::round_half_even(v.get<double>(), 1);
    if (v.is_null()) return 0;
    return v;
}

// Says once, in one line, where a damaged state file went.
void set_aside_note(const std::string& path, const std::string& aside) {
    // Flushed first so that the note lands after the output already printed when both streams go
    // to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "  %s could not be read as JSON and was set aside as %s; a fresh one is started\n",
                 path.c_str(), fs::path(aside).filename().c_str());
    std::fflush(stderr);
}

// The refusals that may pass after a short wait. Any other error, such as a full disk, ends save
// at once.
bool permission_refused(int err) {
    return err == EACCES || err == EPERM || err == EBUSY;
}

// A step left "running" by a process that is gone (killed outright, so it could record nothing) did not
// finish: every reader is told so, not that it still runs. Only the reading changes; the next mark of the
// step writes the file.
void settle_stale_running(Json& doc) {
    auto steps = doc.find("steps");
    if (steps == doc.end() || !steps->is_object()) return;
    for (auto it = steps->begin(); it != steps->end(); ++it) {
        Json& rec = it.value();
        if (!rec.is_object() || rec.value("status", Json()) != RUNNING) continue;
        const Json* pid = kv::json::member(&rec, RUN_PID);
        const Json* start = kv::json::member(&rec, RUN_START);
        // Without both whole numbers nothing can be told about the process, so the record stays
        // "running".
        if (!pid || !start || !pid->is_number_integer() || !start->is_number_integer()) continue;
        // The system can give a dead process's id to a new one; the start time tells the two
        // apart.
        if (kv::proc::runs(static_cast<pid_t>(pid->get<long long>()), start->get<long long>())) continue;
        rec["status"] = INTERRUPTED;
        rec["note"] = NOT_FINISHED;
    }
}

}  // namespace

// settle_stale_running reads these two keys back, so names and number types must match what it
// expects.
Json running_mark() {
    return Json{{RUN_PID, static_cast<long long>(::getpid())}, {RUN_START, kv::proc::start_time(::getpid())}};
}

std::string state_dir(const std::string& ep_dir) {
    return (fs::path(ep_dir) / STATE_DIRNAME).string();
}
std::string state_path(const std::string& ep_dir) {
    return (fs::path(state_dir(ep_dir)) / STATE_FILENAME).string();
}
std::string log_dir(const std::string& ep_dir) {
    return (fs::path(state_dir(ep_dir)) / "logs").string();
}
std::string plan_dir(const std::string& ep_dir) {
    return (fs::path(ep_dir) / "plan").string();
}

Unreadable::Unreadable(const std::string& path_, const std::string& why)
    : std::runtime_error(why.empty() ? "cannot read " + path_ : why), path(path_) {}

std::string now() {
    return kv::clock::stamp("%Y-%m-%d %H:%M:%S");
}

State::State(std::string ep_dir_, Json data_)
    : ep_dir(std::move(ep_dir_)), data(std::move(data_)), _lock(std::make_unique<std::recursive_mutex>()) {}

State::State(State&& other) noexcept
    : ep_dir(std::move(other.ep_dir)), data(std::move(other.data)), _lock(std::move(other._lock)) {
    // mark and save use the lock without a null check, so the moved-from object needs a new one to
    // stay usable.
    other._lock = std::make_unique<std::recursive_mutex>();
}

State& State::operator=(State&& other) noexcept {
    ep_dir = std::move(other.ep_dir);
    data = std::move(other.data);
    _lock = std::move(other._lock);
    other._lock = std::make_unique<std::recursive_mutex>();
    return *this;
}

// ordered_json keeps an object's members in a vector: adding another step can move the records, so
// a reference returned earlier must not be used after that.
Json& State::step(const std::string& name) {
    if (!data.is_object()) data = Json::object();
    Json& steps = data["steps"];
    if (!steps.is_object()) steps = Json::object();
    auto it = steps.find(name);
    if (it == steps.end()) {
        Json rec = Json::object();
        rec["status"] = PENDING;
        rec["at"] = "";
        rec["seconds"] = 0;
        rec["note"] = "";
        steps[name] = std::move(rec);
    }
    return steps[name];
}

Json& State::mark(const std::string& name, const std::string& status, const std::string& note,
                  const Json& seconds, const Json& extra) {
    // The lock must be recursive, because save takes it again while mark still holds it.
    std::lock_guard<std::recursive_mutex> guard(*_lock);
    Json& rec = step(name);
    rec["status"] = status;
    rec["at"] = now();
    rec["note"] = note;
    // A zero duration leaves the record's earlier one standing: after 12.3, a mark with 0 keeps
    // 12.3 here while the history entry says 0.
    if (!is_zero(seconds)) rec["seconds"] = round1(seconds);
    // Extras come after the standard keys and replace those of the same name. Fields from earlier
    // marks that are not named again stay in the record.
    if (extra.is_object())
        for (auto it = extra.begin(); it != extra.end(); ++it) rec[it.key()] = *it;
    // Adding this key can move the members of `data`, but `rec` stays valid: it lives in the
    // storage of the "steps" object, which moves along by pointer.
    Json& history = data["history"];
    if (!history.is_array()) history = Json::array();
    Json h = Json::object();
    h["at"] = rec["at"];
    h["step"] = name;
    h["status"] = status;
    h["note"] = note;
    h["seconds"] = round1(seconds);
    history.push_back(std::move(h));
    // The oldest entries go first: with 251 entries and a limit of 200, the first 51 are erased.
    if (history.size() > static_cast<size_t>(HISTORY_LIMIT))
        history.erase(history.begin(), history.begin() + (history.size() - HISTORY_LIMIT));
    save();
    return step(name);
}

std::string State::note_for(const std::string& name) {
    const Json& rec = step(name);
    auto it = rec.find("note");
    if (it == rec.end() || !it->is_string()) return "";
    return it->get<std::string>();
}

void State::save() {
    std::lock_guard<std::recursive_mutex> guard(*_lock);
    kv::fs::ensure_dir(state_dir(ep_dir));
    std::string target = state_path(ep_dir);
    kv::json::DumpOptions opts;
    opts.indent = 2;
    opts.ensure_ascii = true;
    // Dumped once, before the loop, so that every attempt writes the same text.
    std::string text = kv::json::dumps(data, opts) + "\n";
    {
        // The temporary file is written whole before the target is touched.
        // A temporary name of its own for every attempt (pid and a counter), beside the file.
        kv::fs::AtomicWriteOptions write_opts;
        // One attempt per call leaves the retrying, and the choice of which errors deserve it, to
        // the loop here.
        write_opts.attempts = 1;
        for (int attempt = 0; attempt < REPLACE_ATTEMPTS; ++attempt) {
            try {
                kv::fs::atomic_write(target, text, write_opts);
                return;
            } catch (const std::system_error& e) {
                if (!permission_refused(e.code().value())) throw;
                std::this_thread::sleep_for(std::chrono::duration<double>(REPLACE_PAUSE));
                // The last refusal reaches the caller; without this the loop would end as if the
                // file had been written.
                if (attempt + 1 == REPLACE_ATTEMPTS) throw;
            }
        }
    }
}

State load(const std::string& ep_dir, std::optional<int> number, const std::string& topic) {
    std::string path = state_path(ep_dir);
    Json doc;
    bool have = false;
    if (kv::fs::exists(path)) {
        std::string why;
        auto bytes = kv::fs::read_bytes(path, &why);
        // A file that cannot be read (no permission, a failing disk) is not damaged: its history stays.
        if (!bytes) throw Unreadable(path, why);
        auto parsed = kv::json::try_parse(*bytes, {kv::json::Bom::allow});
        // Valid JSON that is not an object, such as a list, counts as damaged too, since the code
        // below works with named keys.
        if (parsed.ok() && parsed.value.is_object()) {
            doc = std::move(parsed.value);
            have = true;
        }
        if (!have) {
            // Keep the damaged file beside the new state; the outputs on disk are the real record. An
            // earlier one set aside in the same second is not overwritten.
            std::string aside = path + ".damaged-" + kv::clock::stamp("%Y%m%d-%H%M%S");
            // The name without a suffix counts as the first, so the next ones end in "-2", "-3"
            // and so on.
            for (int n = 2; kv::fs::exists(aside); ++n)
                aside = path + ".damaged-" + kv::clock::stamp("%Y%m%d-%H%M%S") + "-" + std::to_string(n);
            std::error_code ec;
            fs::rename(path, aside, ec);
            if (!ec) set_aside_note(path, aside);
        }
    }
    if (!have) {
        doc = Json::object();
        doc["state_version"] = STATE_VERSION;
        doc["number"] = number ? Json(*number) : Json(nullptr);
        doc["topic"] = topic;
        doc["created"] = now();
        doc["steps"] = Json::object();
        doc["history"] = Json::array();
    }
    settle_stale_running(doc);
    // Only a missing or null number is filled; one already recorded wins over the argument, even
    // when they differ.
    if (number) {
        auto it = doc.find("number");
        if (it == doc.end() || it->is_null()) doc["number"] = *number;
    }
    if (!topic.empty()) {
        auto it = doc.find("topic");
        if (it == doc.end() || it->is_null() || (it->is_string() && it->get<std::string>().empty()))
            doc["topic"] = topic;
    }
    return State(ep_dir, std::move(doc));
}

bool exists(const std::string& ep_dir) {
    return kv::fs::exists(state_path(ep_dir));
}

}  // namespace kvbase::state
