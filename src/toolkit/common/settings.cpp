/*
 * Resolves one named setting by collecting candidate values in order of precedence and then
 * choosing among them. kv_setting drives the lookup: it takes the stamp, then the environment,
 * then the configuration file found by climbing from the episode folder, then the search path. The
 * key table says where in that file a setting may stand. With no candidate at all, control passes
 * to _kv_missing, which returns an empty string or ends the program. The configuration is read
 * again on each lookup; only the key table is kept.
 */
#include "toolkit/common/settings.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "common/proc.h"
#include "common/text.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/language.h"
#include "toolkit/stampvars/stampvars.h"

namespace toolkit::settings {
namespace fs = std::filesystem;
using kv::json::Json;

namespace {

// An unset variable and a blank one both come back as "", so callers need one emptiness test. The
// copy into a string gives getenv the terminating NUL that a string_view does not promise.
std::string env_value(std::string_view name) {
    const char* v = std::getenv(std::string(name).c_str());
    return kv::text::strip(v ? v : "");
}

bool is_file(const fs::path& p) {
    // With the error code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool exists(const std::string& p) {
    std::error_code ec;
    return !p.empty() && fs::exists(p, ec);
}

std::string home() {
    const char* h = std::getenv("HOME");
    return h ? h : "";
}

}  // namespace

// The order of the paths is their precedence, and each path that holds a text adds a candidate. A
// setting without an entry here gets nothing from the configuration file.
const std::vector<std::pair<std::string_view, std::vector<KeyPath>>>& _KV_KEYS() {
    static const std::vector<std::pair<std::string_view, std::vector<KeyPath>>> keys{
        {"EPISODE_VOICE_REF", {{"voice", "reference_clip"}, {"voice", "reference"}}},
        {"EPISODE_WHISPER", {{"providers", "stt", "executable"}, {"transcribe", "exe"}}},
        {"EPISODE_FFMPEG", {{"tools", "ffmpeg"}}},
        {"EPISODE_FFPROBE", {{"tools", "ffprobe"}}},
        {"EPISODE_TTS_SERVER", {{"providers", "tts", "server"}, {"voice", "server_url"}}},
    };
    return keys;
}

fs::path program_dir() {
    std::error_code ec;
    const fs::path exe = fs::canonical("/proc/self/exe", ec);
    // Falls back to the working directory when the link cannot be resolved.
    return ec ? fs::current_path() : exe.parent_path();
}

Json _kv_config(const fs::path& ep_dir) {
    std::vector<fs::path> candidates;
    if (const std::string c = env_value("EPISODE_CONFIG"); !c.empty()) candidates.emplace_back(c);
    fs::path d = ep_dir;
    // Nearest folder first. From /a/b the climb tries /a/b, /a and /, then stops because the root
    // is its own parent; a relative path stops when its parent is empty.
    for (int i = 0; i < CONFIG_CLIMB; ++i) {
        candidates.push_back(d / "config.json");
        candidates.push_back(d / "episode.config.json");
        const fs::path up = d.parent_path();
        if (up == d || up.empty()) break;
        d = up;
    }
    if (!home().empty()) candidates.push_back(fs::path(home()) / ".korvane" / "config.json");
    for (const auto& c : candidates) {
        if (!is_file(c)) continue;
        // The first existing file decides alone: files are not merged, and a broken one gives an
        // empty object rather than letting a farther one answer.
        auto parsed = kv::json::try_load(c, {kv::json::Bom::refuse});
        return parsed.ok() && parsed.value.is_object() ? parsed.value : Json::object();
    }
    return Json::object();
}

std::string missing_text(const fs::path& ep_dir, std::string_view name, std::string_view label) {
    return fmt::format("ERROR: {} is not set, so this script does not know where {} is.\n", name, label) +
           fmt::format("  why : this copy was not stamped by the factory, {} is not in the environment, and no "
                       "config.json above {} names it.\n",
                       name, ep_dir.string()) +
           fmt::format("  next: build the episode with  episode build N  so the path is stamped in, or set {} "
                       "before running this.\n",
                       name);
}

std::string _kv_missing(const fs::path& ep_dir, std::string_view name, std::string_view label, bool required) {
    if (!required) return "";
    // Earlier output is pushed out first, so it comes before the message when both streams share a
    // destination.
    std::fflush(stdout);
    const std::string text = missing_text(ep_dir, name, label);
    std::fwrite(text.data(), 1, text.size(), stderr);
    cleanup::exit(1);
}

std::string kv_setting(const fs::path& ep_dir, std::string_view name, std::string_view stamped,
                       std::string_view label, std::string_view on_path, bool is_path, bool required) {
    std::vector<std::string> found;
    std::string stamp(stamped);
    // "@@" marks a placeholder nobody replaced. A value that still holds it after this step is not
    // taken as a candidate.
    if (!stamp.empty() && stamp.find("@@") != std::string::npos && !left_out("stampvars"))
        stamp = stampvars::stamp(ep_dir, name);
    if (!stamp.empty() && stamp.find("@@") == std::string::npos) found.push_back(stamp);
    if (const std::string e = env_value(name); !e.empty()) found.push_back(e);
    const Json config = _kv_config(ep_dir);
    for (const auto& [setting, paths] : _KV_KEYS()) {
        if (setting != name) continue;
        for (const auto& path : paths) {
            const Json* v = &config;
            for (const auto key : path) v = kv::json::member(v, key);
            // Only texts count; a number or an object at the path is passed over.
            if (v && v->is_string()) {
                const std::string s = kv::text::strip(v->get<std::string>());
                if (!s.empty()) found.push_back(s);
            }
        }
    }
    if (!on_path.empty())
        if (const auto p = kv::proc::which(std::string(on_path))) found.push_back(p->string());
    if (found.empty()) return _kv_missing(ep_dir, name, label, required);
    if (!is_path) return found.front();
    // If the stamped path is gone but the one from the environment exists, the latter is returned.
    // When none exists the first is returned anyway, so callers may receive a path to nothing.
    for (const auto& f : found)
        if (exists(f)) return f;
    return found.front();
}

}  // namespace toolkit::settings
