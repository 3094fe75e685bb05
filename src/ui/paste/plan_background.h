// Viewing an episode starts its missing plan on a thread of its own, never holding the view long.
#pragma once

#include <optional>
#include <string_view>

#include "common/json.h"
#include "ui/core.h"

namespace ui::paste {

// The longest a view waits for the plan it started.
inline constexpr double ENSURE_WAIT = 5.0;

// Starts "ensure-plan-N" unless that episode's plan thread still lives (false at once); waits for it at
// most ENSURE_WAIT seconds and answers true. The thread goes on past the wait; its failures are swallowed.
bool ensure_plan_soon(const core::World& world, int number, std::string_view topic);
// Waits for every plan thread started so far to end: their owner calls it before the folders they read go.
void wait_for_background_plans();
// Without a complete script: none. While another plan holds the plan lock: the current summary at once.
// Else the decision of _ensure_plan under the lock.
std::optional<kv::json::Json> ensure_plan(const core::World& world, int number, std::string_view topic);
// Makes the plan when the folder asks for it (a script not judged by this version and re-cut, a plan
// missing or made by an older program, unless the film is finished); else the summary. Caller holds the lock.
kv::json::Json _ensure_plan(const core::World& world, int number, std::string_view topic);
// {started, text, elapsed, still} of the plan being made for the episode, or null.
kv::json::Json planning_view(int number);

}  // namespace ui::paste
