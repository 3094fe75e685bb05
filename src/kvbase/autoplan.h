#pragma once
// The footage planner's face towards the build step: the files that stand for its version and the refresh
// of an episode's footage rules. The planner itself comes later; until then the refresh writes nothing and
// says so.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace kvbase::config {
class Config;
}

namespace kvbase::autoplan {

// The planner's own modules, whose newest change stands for its version.
inline constexpr std::array<std::string_view, 2> PLANNER_FILES = {"visual_words", "autoplan"};

// The planner is compiled into the programs, so its modules are not files beside them. The build writes this
// version stamp beside the programs from the planner's sources and rewrites it whenever they change; its
// modification time stands for the planner's version. No stamp (no planner built) means never stale.
inline constexpr std::string_view PLANNER_STAMP = "planner.version";

using Say = std::function<void(const std::string&)>;

// Remakes <episode>/plan/footage_rules.json from the episode's own script; answers (written, note).
// Never throws.
std::pair<bool, std::string> refresh_footage_rules(const std::string& ep_dir, const config::Config& cfg,
                                                   int n, const Say& say = nullptr);

}  // namespace kvbase::autoplan
