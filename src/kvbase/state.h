#pragma once
// The episode's provenance file <episode>/.korvane/state.json: one record per step and a short history.
// It records what happened; what lies on disk decides what is done. Written atomically; a damaged file is
// moved aside and never fails a run.
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace kvbase::state {

using Json = nlohmann::ordered_json;

inline constexpr int STATE_VERSION = 1;
inline constexpr const char* STATE_DIRNAME = ".korvane";
inline constexpr const char* STATE_FILENAME = "state.json";
inline constexpr int HISTORY_LIMIT = 200;
inline constexpr const char* PENDING = "pending";
inline constexpr const char* RUNNING = "running";
inline constexpr const char* DONE = "done";
inline constexpr const char* FAILED = "failed";
inline constexpr const char* INTERRUPTED = "interrupted";
// A "running" record names the process that runs the step; one that is gone reads as interrupted with
// this note.
inline constexpr const char* RUN_PID = "pid";
inline constexpr const char* RUN_START = "pid_start";
inline constexpr const char* NOT_FINISHED =
    "did not finish - the run working on it was ended before it could record how it ended";

// <episode>/.korvane, <episode>/.korvane/state.json, <episode>/.korvane/logs, <episode>/plan.
// They only compute paths.
std::string state_dir(const std::string& ep_dir);
std::string state_path(const std::string& ep_dir);
std::string log_dir(const std::string& ep_dir);
std::string plan_dir(const std::string& ep_dir);

// The fields a step's "running" mark carries: this process's id and start time.
Json running_mark();

// The provenance time stamp: local time as "%Y-%m-%d %H:%M:%S".
std::string now();

class State {
  public:
    std::string ep_dir;
    Json data;  // the whole document; step records and the history are live parts of it

    State(std::string ep_dir, Json data);
    State(State&& other) noexcept;
    State& operator=(State&& other) noexcept;
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The live record of a step, created "pending" in memory when missing.
    Json& step(const std::string& name);
    // Records one event of a step (status, time, note, the duration when non-zero, extra fields after the
    // standard keys), appends a history record, trims the history to HISTORY_LIMIT and saves.
    // `seconds` is a number: an integer stays an integer, a fraction is rounded to one decimal place.
    // Returns the live record. A failed save leaves the change in memory and throws.
    Json& mark(const std::string& name, const std::string& status, const std::string& note = "",
               const Json& seconds = 0, const Json& extra = Json::object());
    // The step's "note", or "" (adds a pending record in memory when the step has none).
    std::string note_for(const std::string& name);
    // Writes `data` through "<state.json>.tmp-<pid>-<thread id>" and a rename retried up to 40 times,
    // 0.05 s apart, while it is refused. Throws on failure; the file keeps its earlier content.
    void save();

  private:
    std::unique_ptr<std::recursive_mutex> _lock;
};

// The state file exists but cannot be read at all (permission, input/output error): `what()` says why.
struct Unreadable : std::runtime_error {
    Unreadable(const std::string& path, const std::string& why);
    std::string path;
};

// The episode's state: the file when it reads as a JSON object, else a fresh document (a damaged file is
// moved to "state.json.damaged-%Y%m%d-%H%M%S", said in one line on the error stream). Fills a missing
// number or an empty topic; a step "running" in a process that is gone reads as INTERRUPTED with the
// note NOT_FINISHED. Writes nothing else. Throws Unreadable for a file that cannot be read.
State load(const std::string& ep_dir, std::optional<int> number = std::nullopt,
           const std::string& topic = "");
// True when the state file exists.
bool exists(const std::string& ep_dir);

}  // namespace kvbase::state
