#pragma once
// The card gate, as far as the steps use it: an owner's card scheduler (a plug-in named by EPISODE_GPU_GATE
// or the setting "gpu_gate") gives the one graphics card to one pipeline at a time. Off unless switched on;
// while off every call answers at once and changes nothing. The gate is never the reason a run fails.
#include <functional>
#include <string>

namespace kvbase::config {
class Config;
}

namespace kvbase::gpu_gate {

inline constexpr const char* CONFIG_KEY = "gpu_gate";
inline constexpr const char* ENV_GATE = "EPISODE_GPU_GATE";
inline constexpr const char* ENV_NAME = "EPISODE_GPU_NAME";
inline constexpr const char* DEFAULT_NAME = "korvane";

using Say = std::function<void(const std::string&)>;

// Hands the setting on to this process and its children when the environment names no scheduler.
void switch_on(const config::Config& cfg);
// The scheduler's file, or "" when the gate is off.
std::string path();
// The name this app asks the scheduler under.
std::string name();

// Asks for the card; returns once it is this app's. True when the gate was asked and answered. With
// `hold` the calling thread keeps the card until release() or hand_on().
bool acquire(const std::string& stage, const Say& say = nullptr, bool hold = false);
// The calling thread's hold becomes a cover for the start of the program the stage runs.
void hand_on(const std::string& stage);
// Gives back the calling thread's claim.
void release();
// True while the calling thread holds the card for work of its own.
bool holding();
// A pause point: when a higher pipeline wants the card, `stop()` closes this thread's engine; True when the
// card was given back and granted again (the caller starts its engine again).
bool step_aside(const std::string& stage, const std::function<bool()>& stop, const Say& say = nullptr);

}  // namespace kvbase::gpu_gate
