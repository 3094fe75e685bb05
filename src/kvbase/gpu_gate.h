#pragma once
// The card gate: an owner's card scheduler, a plug-in named by EPISODE_GPU_GATE (or by the settings file's
// "gpu_gate", which an entry point hands on through that variable), gives the one graphics card to one
// pipeline at a time. Every stage asks before it starts an engine on the card, steps aside at its pause
// points when a higher pipeline wants the card, hands the card on to the program that does its work, and
// gives back every claim of this app when its engines are closed.
//
// Off unless switched on; while off every call answers at once, calls nothing and says nothing. While on, the
// gate is never the reason a run fails: a scheduler that cannot be used or fails is said in one line
// ("gpu gate: ...", through the caller's say) and the stage goes on as it would without the gate. Only a
// Ctrl+C (kv::Interrupted) ever leaves these calls.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "common/gpu_gate_plugin.h"
#include "common/json.h"

namespace kvbase::config {
class Config;
}

namespace kvbase::gpu_gate {

using Json = kv::json::Json;

inline constexpr const char* CONFIG_KEY = "gpu_gate";
inline constexpr const char* ENV_GATE = "EPISODE_GPU_GATE";
inline constexpr const char* ENV_NAME = "EPISODE_GPU_NAME";
inline constexpr const char* DEFAULT_NAME = "korvane";
inline constexpr const char* LOAD_NAME = "gpu_gantrel";
inline constexpr const char* OFF_WORDS[] = {"0", "off", "no", "false"};

// Where the gate's lines go (may be empty: the lines are dropped).
using Say = std::function<void(const std::string&)>;
// Closes the calling thread's engine for a higher pipeline; false when it cannot be closed here. An empty
// stop counts as closed (there is nothing of the thread's own to close).
using Stop = std::function<bool()>;

// ---- the switch and the questions -----------------------------------------------------------------------

// An entry point calls this once, before it starts anything (it sets this process's environment): the
// environment's EPISODE_GPU_GATE decides when it is set, else the settings file's top-level "gpu_gate". When
// that names a scheduler, EPISODE_GPU_GATE and EPISODE_GPU_NAME (= `name`) are set for this process and every
// child. Answers the scheduler's file, or "" when the gate stays off. Never throws.
std::string switch_on(const std::string& config_path, const std::string& name);
// The scheduler's file this process was handed; "" means the gate is off.
std::string path();
bool on();
// The name this app asks the scheduler under ("korvane" unless the entry point handed on another).
std::string name();
// True while the calling thread holds the card for work of its own (from an ask with hold until its
// release or hand-on).
bool holding();

// ---- what the stages call -------------------------------------------------------------------------------

// Asks for the card before the stage starts an engine; returns once the card is this app's, however long
// that takes. With `hold` the calling thread keeps the card until release() or hand_on(). True when the
// scheduler was asked and answered, or when the thread already holds the card.
bool acquire(const std::string& stage, const Say& say = nullptr, bool hold = false);
// A pause point between two items of the calling thread's own work. True when `stop` closed the thread's
// engine for a higher pipeline (the card was given back and granted again): the caller starts it again.
bool step_aside(const std::string& stage, const Stop& stop, const Say& say = nullptr);
// The engine is up and a program of the stage takes the work over: the hard claim becomes a start cover.
// True when the start cover was asked for and answered.
bool hand_on(const std::string& stage);
// The stage's engines are closed: the calling thread's claim goes, and every claim of this app unless
// another live thread of this process holds the card. True when the claims were given back.
bool release();

// release() when the guard goes, however the scope is left.
class GivenBack {
  public:
    GivenBack() = default;
    ~GivenBack() { release(); }
    GivenBack(const GivenBack&) = delete;
    GivenBack& operator=(const GivenBack&) = delete;
};

// A whole job: the wrapper runs `job` with its arguments and then gives the card back, whether the job
// returned, threw or was interrupted; the job's answer or error goes on unchanged.
template <class Job>
auto given_back(Job job) {
    return [job = std::move(job)](auto&&... args) mutable -> decltype(auto) {
        GivenBack guard;
        return job(std::forward<decltype(args)>(args)...);
    };
}

// ---- the inner workings (used by the calls above and their tests) ---------------------------------------

// A failure of the scheduler, with its own kind ("RuntimeError", "ConnectionError", ...) and text.
class SchedulerError : public std::runtime_error {
  public:
    SchedulerError(std::string kind, const std::string& text)
        : std::runtime_error(text), kind(std::move(kind)) {}
    std::string kind;
};

// The plug-in's entry points.
struct Entry {
    kv_gate_config_fn config = nullptr;
    kv_gate_status_fn status = nullptr;
    kv_gate_should_yield_fn should_yield = nullptr;
    kv_gate_acquire_fn acquire = nullptr;
    kv_gate_release_fn release = nullptr;
    kv_gate_free_fn free = nullptr;
};

// The loaded scheduler. Every call throws SchedulerError when the plug-in fails or answers no JSON.
class Scheduler {
  public:
    explicit Scheduler(const Entry& entry) : entry_(entry) {}
    Json config() const;
    Json status() const;
    Json should_yield(const std::string& name) const;
    // Blocks until the scheduler answers (the claim). `timeout_s` negative: no limit; 0: a start cover.
    // On the thread that takes Ctrl+C it ends with kv::Interrupted, and a claim answered later is given
    // straight back.
    Json acquire(const std::string& name, const std::string& stage, bool hard, double timeout_s,
                 const Say& say) const;
    // One claim, or (claim null) every claim of `name`.
    void release(const std::string& name, const Json* claim) const;

  private:
    Entry entry_;
};

// The scheduler's timing settings, in seconds.
struct Times {
    double look_s = 10.0;        // between two looks at a pause point
    double poll_s = 3.0;         // between two looks while waiting
    double app_wait_s = 1200.0;  // longest wait for the rest of this app to leave the card
};

// Hands `line` to `say` (when there is one), ignoring the callback's errors.
void _tell(const Say& say, const std::string& line);
// The scheduler loaded (once per process) from path(); nullptr when the gate is off, or when the file cannot
// be used, which is said through `say` (and tried again at the next ask).
const Scheduler* _gantrel(const Say& say = nullptr);
// The scheduler's settings with their floors; the defaults as a whole on any error.
Times _times(const Scheduler& s);
// True when nothing of this app works on the card (no engine measured, no hard claim). Scheduler errors pass.
bool _away(const Scheduler& s);
// The calling thread's record becomes {claim, looked now, look_s}; any record it had is replaced.
void _hold(const Json& claim, double look_s = Times{}.look_s);
// Removes the calling thread's record and gives its claim back; whether there was one.
bool _drop_mine(const Scheduler& s);
// Whether another live thread of this process holds the card; gives back the claims of ended threads.
bool _others_hold(const Scheduler& s);
// The polite wait while a higher pipeline wants the card: "nobody", "left" or "kept".
std::string _wait_out(const Scheduler& s, const Say& say);

// For tests: the sleep between two looks of a wait (default: an interruptible sleep); nullptr restores it.
void set_sleep_for_tests(std::function<void(double)> sleep);

}  // namespace kvbase::gpu_gate
