#pragma once
// The card-turn pause points of a toolkit program (the recorder, the footage downloader, the montage
// assembler). With the gate on (EPISODE_GPU_GATE names the owner's scheduler plug-in), a program asks the
// scheduler for the card, and at each pause point lets a higher pipeline in: it closes its engine, gives the
// card back, waits until the rest of this app has left the card, and asks again. With the gate off every
// pause point returns false at once. The gate is never the reason a program fails.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/json.h"

namespace toolkit::card {

inline constexpr double GATE_REST_S = 600;  // no pause point asks for this long after a failure
inline constexpr double LOOK_S = 10, POLL_S = 3, APP_WAIT_S = 1200;
inline constexpr const char* DEFAULT_NAME = "korvane";

// A failed scheduler call (or a failed load), with the kind of failure the lines name.
struct GateError : std::runtime_error {
    GateError(std::string kind_, const std::string& text) : std::runtime_error(text), kind(std::move(kind_)) {}
    std::string kind;
};

// The owner's scheduler, loaded from its file once per process.
class Scheduler {
  public:
    static std::shared_ptr<Scheduler> load(const std::string& file);  // throws GateError
    kv::json::Json config() const;
    kv::json::Json status() const;
    kv::json::Json should_yield(const std::string& name) const;
    // timeout_s < 0: as long as it takes.
    kv::json::Json acquire(const std::string& name, const std::string& stage, bool hard, double timeout_s,
                           bool with_say) const;
    // The one claim, or with no claim everything of `name`.
    void release(const std::string& name, const std::optional<kv::json::Json>& claim) const;
    struct Calls;

  private:
    std::shared_ptr<const Calls> calls_;
};

// The per-process card state; one re-entrant lock held by a pause point for all of its work.
struct CardState {
    bool decided = false;
    std::shared_ptr<Scheduler> gantrel;
    std::optional<kv::json::Json> claim;
    std::string stage;
    double looked = 0.0;
    double rest = 0.0;
    std::string stuck;
    bool kept = false;
    bool done = false;
    std::recursive_mutex lock;
};
CardState& _CARD();

struct Times {
    double look_s = LOOK_S, poll_s = POLL_S, wait_s = APP_WAIT_S;
};

// Two spaces, the line, flushed at once.
void card_say(std::string_view line);
// EPISODE_GPU_GATE without white space and quotes; "" when unset or switched off.
std::string gate_file();
// EPISODE_GPU_NAME, or "korvane".
std::string gate_name();
// The scheduler, or nothing when the gate is off or it cannot be loaded (said once). Decided once.
std::shared_ptr<Scheduler> gpu_gate();
Times _card_times(const Scheduler& s);
bool _card_away(const Scheduler& s);
// At program exit, with a claim held: a plain claim for the last stage, not waited for.
void _card_exit();
// The pause point. `stop` closes the program's engine: false, and only false, means it cannot be closed here.
bool card_turn(const std::string& stage, const std::function<std::optional<bool>()>& stop);

// Tests only: the state as at start, the gate undecided again.
void _reset();

}  // namespace toolkit::card
