#pragma once
// The interface's machine setup: the one settings file the buyer's choices are written into, the install's
// narrator clip, the two stock-library keys (checked with their library, stored for this account only, and
// never handed back), and the folder picker the page's file and folder choosers are served by.
//
// Each function reads what it needs of the request's world: its launched settings (`cfg`) and, for the keys,
// its workspace. Refusals are `ui::Refusal` with one sentence.
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "kvbase/config.h"
#include "kvbase/footage_keys.h"
#include "ui/core.h"

namespace ui::machine {

using Json = kv::json::Json;

// ---- the launched settings -------------------------------------------------------------------------------

// Flat key, and the key written instead into an installer-shaped file.
inline const auto& INSTALLER_KEYS = kvbase::config::INSTALLER_KEY_NAMES;

// The file a write goes to: the launched file when it exists; the launched path when one was given (by
// --config or EPISODE_CONFIG) and names no file yet; else the install root's "config.json".
std::string config_target(const core::World& world);
// Merges the pairs into that file (the installer's names in an installer-shaped one) and replaces it at
// once; answers its path. A target that is there but holds no JSON object is refused with the settings
// writer's KVError and left as it was.
std::string set_values(const core::World& world, const std::vector<std::pair<std::string, Json>>& pairs);
// The install root the launched settings belong to.
std::string install_root_of(const core::World& world);
// Makes and stores the workspace folder: {"path", "config"}.
Json set_workspace(const core::World& world, const std::string& path);

// ---- the narrator clip -----------------------------------------------------------------------------------

inline constexpr double CLIP_MIN_SECONDS = 5.0;
inline constexpr double CLIP_MAX_SECONDS = 60.0;
inline constexpr double CLIP_KEEP_SECONDS = 15.0;  // what a converted clip keeps of its start
inline constexpr const char* CANONICAL_CLIP = "narrator reference.wav";

// Why the file cannot be the narrator clip, "" when it can. Never throws for a bad file.
std::string clip_problem(const std::string& path);
// The ffmpeg to convert with: tools.ffmpeg when that file exists, else the one on PATH, else "".
std::string ffmpeg_of(const core::World& world);
// A WAV's length in seconds (a rate of 0 counts as 1); throws std::runtime_error for a file it cannot read.
double wav_seconds(const std::string& path);
// Checks the chosen file, makes it the install's narrator clip and stores its path in voice.reference:
// {"path", "source", "bytes", "seconds", "trimmed", "converted", "config"}.
Json set_voice_clip(const core::World& world, const std::string& path);

// ---- the stock-library keys ------------------------------------------------------------------------------

inline const std::vector<kvbase::footage_keys::Vendor>& KEY_VENDORS() {
    return kvbase::footage_keys::VENDORS();
}
inline constexpr const char* PEXELS_SIGNUP = kvbase::footage_keys::PEXELS_KEY_URL;
inline constexpr const char* PIXABAY_SIGNUP = kvbase::footage_keys::PIXABAY_KEY_URL;
inline constexpr double KEY_CHECK_TIMEOUT = 10.0;
// The opener every library check uses, read as the check runs; empty is the ordinary HTTPS client.
extern kvbase::footage_keys::Opener KEY_OPENER;

std::string credentials_file(const core::World& world);
std::string key_file_path(const core::World& world);
// A key for that library is found where the downloader looks; the key itself never leaves.
bool read_key_state(const core::World& world,
                    const std::string& vendor = "pexels");
// (state, sentence) of the library's word on `key`.
std::pair<std::string, std::string> verify_key(const std::string& vendor, const std::string& key);
// Where the key in force comes from, without the key: "the credentials file", "the ... environment
// variable", "a key file: <path>", or "".
std::string key_source(const core::World& world, const std::string& vendor);
// One row per library: vendor, title, url, required, present, shape, where, masked.
Json key_states(const core::World& world);
// {vendor, state, message, where, seconds} of the key in force.
Json check_saved_key(const core::World& world, const std::string& vendor);
// "" while a Pexels key is found, else why the credentials file gives none.
std::string key_problem(const core::World& world);
// Checks and stores a pasted key: {file, vendor, length, locked, note, checked, check}.
Json save_key(const core::World& world, const std::string& key, const std::string& vendor = "pexels");

// ---- the folder picker -----------------------------------------------------------------------------------

// The one root of this system's file tree.
std::vector<std::string> drives();
inline const std::vector<std::string> AUDIO_EXTS{".wav", ".mp3", ".flac", ".m4a", ".ogg", ".aac", ".wma"};
// One folder's sub-folders and the files a pick of `kind` may answer ("audio", "text", else folders only);
// the starting points for an empty path: {"path", "up", "entries", "roots"}.
Json browse(const std::string& path = "", const std::string& kind = "audio");

}  // namespace ui::machine
