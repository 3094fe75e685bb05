#pragma once
// The toolkit settings lookup every toolkit program carries: a setting's value is the value stamped into
// the episode folder, else the environment variable of that name, else the nearest configuration file above
// the folder, else the program search path. A required setting found nowhere stops the program with the
// three-line message and exit status 1.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"

namespace toolkit::settings {

// Configuration key paths tried for a setting, in order.
using KeyPath = std::vector<std::string_view>;
const std::vector<std::pair<std::string_view, std::vector<KeyPath>>>& _KV_KEYS();

// How many folders the configuration search climbs, the episode folder counting as the first.
inline constexpr int CONFIG_CLIMB = 8;

// The folder of the running program, links resolved: the episode folder the build installed it into.
std::filesystem::path program_dir();

// The configuration: the first existing file of EPISODE_CONFIG, config.json / episode.config.json in
// `ep_dir` and up to seven folders above it, ~/.korvane/config.json. A file that cannot be read or parsed
// (a byte-order mark included), or whose top is not an object, gives an empty object.
kv::json::Json _kv_config(const std::filesystem::path& ep_dir);

// One setting (see the top of this file). `stamped` is the placeholder "@@NAME@@" unless an installer
// replaced it. For a path the first candidate that exists wins, else the first found.
std::string kv_setting(const std::filesystem::path& ep_dir, std::string_view name, std::string_view stamped,
                       std::string_view label, std::string_view on_path = "", bool is_path = true,
                       bool required = true);

// "" when not required; otherwise the three-line stop on stderr and the program ends with status 1 (through
// the toolkit's clean-up).
std::string _kv_missing(const std::filesystem::path& ep_dir, std::string_view name, std::string_view label,
                        bool required);

// The three lines of that stop, each ending in a line end.
std::string missing_text(const std::filesystem::path& ep_dir, std::string_view name, std::string_view label);

}  // namespace toolkit::settings
