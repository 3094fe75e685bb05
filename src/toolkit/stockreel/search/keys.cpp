/*
 * Finds the stock keys by trying three places in turn: the environment, a per-user JSON
 * credentials file, and key files on a walk up the folders. load_key runs that order and stops at
 * the first non-empty key, while credentials_file and credentials_keys serve its second step and
 * key_in_file its third. A problem in one place reads as no key there, so the search moves on and
 * "" comes back at the end. The public functions differ in whose EP_DIR they start from: the
 * running state's or that of the state passed in.
 */
#include "toolkit/stockreel/search/keys.h"

#include <cstdlib>

#include "common/fs.h"
#include "common/json.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/common/settings.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {
namespace {

namespace fs = std::filesystem;

constexpr int KEY_FILE_FOLDERS = 5;  // the episode folder and four above it

std::string env_text(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A settings value as text, the way the settings file's writer would print it.
std::string as_text(const kv::json::Json& v) {
    // A null setting must give "", since any other text would be tried as a path.
    if (v.is_null()) return "";
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
    if (v.is_number_float()) return kv::text::float_str(v.get<double>());
    if (v.is_number()) return v.dump();
    return kv::json::dumps(v);
}

// The credentials file: the first candidate that names an existing regular file, "" for none.
fs::path credentials_file(const fs::path& ep_dir) {
    // Order is precedence: EPISODE_CREDENTIALS, then the settings file's credentials_file, then
    // the per-user default. The first existing file wins even if it turns out to hold no usable
    // key; the later candidates are not merged in.
    std::vector<std::string> candidates;
    candidates.push_back(kv::text::strip(env_text("EPISODE_CREDENTIALS")));
    const kv::json::Json config = toolkit::settings::_kv_config(ep_dir);
    std::string configured;
    if (config.is_object())
        if (auto it = config.find("credentials_file"); it != config.end()) configured = as_text(*it);
    candidates.push_back(kv::text::strip(configured));
    std::string base = env_text("LOCALAPPDATA");
    if (base.empty()) base = env_text("APPDATA");
    if (base.empty()) base = env_text("HOME");
    candidates.push_back((fs::path(base) / "Korvane" / "credentials.json").string());
    for (const std::string& c : candidates)
        if (!c.empty() && kv::fs::is_file(c)) return c;
    return {};
}

// The first key token of a key file's lines that are not comments; "" when none or unreadable.
std::string key_in_file(const fs::path& path) {
    // A token is at least 30 characters: one letter or digit, then 29 or more letters, digits or
    // hyphens. Shorter words on a line, such as a label before the key, are passed over.
    static const kv::re::Pattern token("[A-Za-z0-9][A-Za-z0-9-]{29,}", kv::re::ASCII);
    kv::fs::ReadTextOptions raw;
    raw.replace_invalid = false;
    const auto text = kv::fs::read_text(path, raw);
    if (!text) return "";
    for (const std::string& each : kv::text::split(kv::text::drop_invalid_utf8(*text), "\n")) {
        // The strips run from the outside in, so a line holding a quoted "# note" is still seen as
        // a comment.
        const std::string line = kv::text::strip(kv::text::strip(kv::text::strip(each), "\""), "'");
        if (line.empty() || kv::text::startswith(line, "#") || kv::text::startswith(line, "//")) continue;
        if (auto m = token.search(line)) return m->group(0);
    }
    return "";
}

std::map<std::string, std::string> credentials_keys(const fs::path& ep_dir) {
    std::map<std::string, std::string> keys;
    const fs::path file = credentials_file(ep_dir);
    if (file.empty()) return keys;
    const auto bytes = kv::fs::read_bytes(file);
    if (!bytes) return keys;
    const auto parsed = kv::json::try_parse(*bytes, {kv::json::Bom::refuse});
    if (!parsed.ok() || !parsed.value.is_object()) return keys;
    const auto it = parsed.value.find("keys");
    if (it == parsed.value.end() || !it->is_object()) return keys;
    for (auto k = it->begin(); k != it->end(); ++k) {
        if (!k->is_string()) continue;
        const std::string key = kv::text::strip(k->get<std::string>());
        if (!key.empty()) keys[k.key()] = key;
    }
    return keys;
}

// A blank environment variable counts as unset. `vendor` is the name under "keys" in the
// credentials file, matched exactly.
std::string load_key(const fs::path& ep_dir, const std::string& env_name, const std::string& vendor,
                     const std::string& fname) {
    if (std::string key = kv::text::strip(env_text(env_name.c_str())); !key.empty()) return key;
    const auto keys = credentials_keys(ep_dir);
    if (auto it = keys.find(vendor); it != keys.end()) return it->second;
    fs::path dir = ep_dir;
    // From /a/b/c/d/e/f the walk looks in f, e, d, c and b, but not in a.
    for (int i = 0; i < KEY_FILE_FOLDERS && !dir.empty(); ++i) {
        const fs::path candidate = dir / fname;
        // A key file without a token does not end the walk; the next folder up is still tried.
        if (kv::fs::is_file(candidate))
            if (std::string key = key_in_file(candidate); !key.empty()) return key;
        // A root folder is its own parent, so without this check it would be searched again until
        // the count ran out.
        if (dir.parent_path() == dir) break;
        dir = dir.parent_path();
    }
    return "";
}

}  // namespace

std::map<std::string, std::string> _credentials_keys() {
    return credentials_keys(state().EP_DIR);
}

std::string _load_key(const std::string& env_name, const std::string& vendor, const std::string& fname) {
    return load_key(state().EP_DIR, env_name, vendor, fname);
}

// Reads EP_DIR from `s` and not from state(), so `s` needs its EP_DIR set before this call.
void load_keys(State& s) {
    s.PEXELS_KEY = load_key(s.EP_DIR, "PEXELS_API_KEY", "pexels", "pexels_key.txt");
    s.PIXABAY_KEY = load_key(s.EP_DIR, "PIXABAY_API_KEY", "pixabay", "pixabay_key.txt");
}

}  // namespace stockreel
