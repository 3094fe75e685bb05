#pragma once
// Where a stock-footage library's key is found, the same way the downloader and the doctor look: the
// environment first, then the credentials file, then a key file in the episode folder or a folder above it.
// Nothing here prints or logs a key.
#include <string>
#include <utility>

namespace kvbase::footage_keys {

// Where a Pexels key is asked for; shown in the fix lines that send the buyer for one.
inline constexpr const char* PEXELS_KEY_URL = "https://www.pexels.com/api/";

// The credentials file: `configured` (trimmed, "~" and variables expanded) when given, else the process's
// own choice (EPISODE_CREDENTIALS, else the per-user default). Not checked for existence.
std::string credentials_path(const std::string& configured = "");

// (key, where it was found) for "pexels" or "pixabay"; ("", "") when no place holds one. `start_dir` is
// where the key-file walk begins (the folder and at most four above it). Never throws.
std::pair<std::string, std::string> find_key(const std::string& vendor, const std::string& start_dir,
                                             const std::string& credentials_file = "");

// One sentence saying why the credentials file at `path` gives no key, "" when it gives one (a Pexels key).
// Never throws; never shows a key.
std::string credentials_problem(const std::string& path);

}  // namespace kvbase::footage_keys
