#pragma once
// The buyer's two stock keys: the environment first, then the per-user credentials file, then a plain key
// file in the episode folder or one of the four folders above it, so one key serves every episode of a
// workspace. Nothing here prints, logs or stores a key.
#include <map>
#include <string>

namespace stockreel {

// The credentials file's keys: name to trimmed key, non-blank strings only; empty on any problem.
std::map<std::string, std::string> _credentials_keys();

// One key: `env_name` trimmed, else the credentials file's `vendor`, else the first key token of a file
// `fname` on the walk up from the episode folder; "" when no place holds one.
std::string _load_key(const std::string& env_name, const std::string& vendor, const std::string& fname);

// The start-up's keys: PEXELS_KEY, then PIXABAY_KEY, into the run state.
void load_keys();

}  // namespace stockreel
