// The attached script made into its gated plan package, one plan at a time in the whole interface, with the
// verdict of every attempt kept in the plan folder and a progress line for the page.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "ui/core.h"
#include "ui/paste/check.h"

namespace ui::paste {

// Held for the whole of one plan attempt; re-entrant for the background planner that already holds it.
std::recursive_mutex& _PLAN_LOCK();

// The plan being made for an episode, for the page's progress line and clock.
struct PlanningEntry {
    std::string started;  // local "%H:%M"
    std::string text;     // the progress line now shown
    double t0 = 0.0;      // seconds since the epoch at the start
    double at = 0.0;      // seconds since the epoch when `text` last changed
};
// A copy of PLANNING's entry for the episode; none when no plan is being made for it.
std::optional<PlanningEntry> planning_entry(int number);
// A copy of all of PLANNING (at most one entry).
std::map<int, PlanningEntry> planning_entries();

inline constexpr std::string_view SAY_STARTING = "starting the picture model";
inline constexpr std::string_view SAY_PLANNING = "making the montage plan from the reading";
inline constexpr std::string_view SAY_CHECKING = "checking the plan and writing the episode";

// Makes and saves the episode's plan under the plan lock, with a planning entry while it runs; the answer is
// the no-script answer or the plan summary with this attempt's `saved`, `failing` and `made_here`. Failures
// other than the gates' pass on, with the entry removed and the lock free.
kv::json::Json autoplan_and_save(const core::World& world, int number, std::string_view topic);
// The attempt itself, without the lock or the entry.
kv::json::Json _autoplan_and_save(const core::World& world, int number, std::string_view topic);
// Sets a progress line on the episode's planning entry (nothing without one, nothing for a blank line).
std::function<void(const std::string&)> _planning_say(int number);

// Test seam: the gate run behind every check and save of plan making (an empty one: run_all_gates).
void set_plan_gates_for_tests(GateRunner run);

}  // namespace ui::paste
