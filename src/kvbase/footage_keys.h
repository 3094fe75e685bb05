#pragma once
// Where a stock-footage library's key is found, the same way the downloader and the doctor look: the
// environment first, then the credentials file, then a key file in the episode folder or a folder above it.
// Nothing here prints or logs a key.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/http.h"

namespace kvbase::footage_keys {

// Where a Pexels key is asked for; shown in the fix lines that send the buyer for one.
inline constexpr const char* PEXELS_KEY_URL = "https://www.pexels.com/api/";

// The credentials file: `configured` (trimmed, "~" and variables expanded) when given, else the process's
// own choice (EPISODE_CREDENTIALS, else the per-user default). Not checked for existence.
std::string credentials_path(const std::string& configured = "");

// (key, where it was found) for "pexels" or "pixabay": "the PEXELS_API_KEY environment variable", "the
// credentials file (<path>)" or the key file's path; ("", "") when no place holds one. `start_dir` is
// where the key-file walk begins (the folder and at most four above it). Never throws.
std::pair<std::string, std::string> find_key(const std::string& vendor, const std::string& start_dir,
                                             const std::string& credentials_file = "");

// One sentence saying why the credentials file at `path` gives no key, "" when it gives one (a Pexels key).
// Never throws; never shows a key.
std::string credentials_problem(const std::string& path);

// --- checking and storing a key ---

// The two libraries, in the order every card and sentence names them.
struct Vendor {
    std::string vendor;  // the name in the credentials file and in every request body
    std::string title;
    std::string url;     // the page where the buyer gets a key
    bool required;
    std::string shape;   // what a key of this library looks like, in one phrase
};
inline constexpr const char* PIXABAY_KEY_URL = "https://pixabay.com/api/docs/";
const std::vector<Vendor>& VENDORS();
inline constexpr double CHECK_TIMEOUT = 10.0;  // seconds for one library check, connect to last byte

// Sends one request; empty means kv::http::get.
using Opener = std::function<kv::http::Response(const std::string& url, const kv::http::Options& options)>;

// (state, sentence) of one request to the library with `key`: "ok", "rejected", "limited" or
// "unreachable". The sentence never holds the key (nor the address, which may hold it).
std::pair<std::string, std::string> check_key(const std::string& vendor, const std::string& key,
                                              double timeout = CHECK_TIMEOUT, const Opener& opener = {});

// A display form that is never the whole key.
std::string mask_key(const std::string& key);

// Stores `key` under "keys"/`vendor` in the credentials file at `path`, keeping every other member; the
// folder 0700, the file 0600. Answers (path written, readable by this account only, a note for the buyer).
// Throws std::system_error when the file cannot be written.
struct Stored {
    std::string path;
    bool locked = false;
    std::string note;
};
Stored save_credential(const std::string& path, const std::string& vendor, const std::string& key);

// The library name as the boxes take it: "" is "pexels", blanks trimmed, lower case. Sets `refusal` (and
// answers "") for a library that is not in VENDORS.
std::string normalise_vendor(const std::string& vendor, std::string& refusal);

// The refusal of a key holding a character no key holds (the rule of every name a user gives: control
// characters, tab, the line and paragraph separators, the invisible format characters), checked as sent;
// "" for a key without one, and for a field of blanks alone.
std::string key_character_problem(const std::string& key);

// The whole save of a pasted key: its library, its shape, the library's word on it, then the file. A key of
// the wrong shape is never sent; a rejected key is never written. `refusal` is the one sentence of a save
// refused (nothing written); else the fields are set.
struct Saved {
    std::string refusal;
    std::string file;
    std::string vendor;
    long long length = 0;
    bool locked = false;
    std::string note;
    std::string checked;
    std::string check;
};
Saved save_key(const std::string& credentials_file, const std::string& vendor, const std::string& key,
               double timeout = CHECK_TIMEOUT, const Opener& opener = {});

}  // namespace kvbase::footage_keys
