#pragma once
// The buyer's two stock keys: the environment first, then the per-user credentials file, then a plain key
// file in the episode folder or one of the four folders above it, so one key serves every episode of a
// workspace. Nothing here prints, logs or stores a key.
#include <map>
#include <string>

namespace stockreel {

// The credentials file's keys (the settings file looked for from the run's episode folder): name to trimmed
// key, non-blank strings only; empty on any problem.
std::map<std::string, std::string> _credentials_keys();

// One key: `env_name` trimmed, else the credentials file's `vendor`, else the first key token of a file
// `fname` on the walk up from the episode folder; "" when no place holds one.
std::string _load_key(const std::string& env_name, const std::string& vendor, const std::string& fname);

struct State;
// The start-up's keys for the state it builds (its EP_DIR): PEXELS_KEY, then PIXABAY_KEY.
void load_keys(State& s);

}  // namespace stockreel
