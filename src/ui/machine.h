#pragma once
// The interface's machine setup: the one settings file the buyer's choices are written into, the install's
// narrator clip, the two stock-library keys (checked with their library, stored for this account only, and
// never handed back), and the folder picker the page's file and folder choosers are served by.
//
// Each function reads what it needs of the request's world: its launched settings (`cfg`) and, for the keys,
// its workspace. Refusals are `ui::Refusal` with one sentence.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "kvbase/config.h"
#include "kvbase/doctor.h"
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
// The settings' KVError, with the launched file's own reason and fix, while that file cannot be loaded:
// every write is refused then, before anything is made or copied.
void refuse_unreadable_settings(const core::World& world);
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

// ---- the machine inspection -------------------------------------------------------------------------------

// The doctor's checks this screen runs, in order.
extern const std::vector<std::string> ROUTE_CHECK_NAMES;
struct Label {
    std::string title, label, why;
};
// A finding's title to the label and reason the page shows.
extern const std::vector<Label> LABELS;
// The doctor's checks of ROUTE_CHECK_NAMES that `checks` holds, in that order (a name it lacks is left out).
std::vector<kvbase::doctor::Check> route_checks(const std::vector<kvbase::doctor::Check>& checks = kvbase::doctor::CHECKS());
// The card, its engine count and how it was chosen (eleven keys). Never throws.
Json gpu_state(const kvbase::config::Config* cfg = nullptr);
// Appends the card's finding (order 0, "GPU").
void check_gpu(const kvbase::config::Config& cfg, std::vector<kvbase::doctor::Finding>& out);
// The whole setup inspection (sixteen keys). `checks` is the doctor's table (tests give their own).
Json inspect(const core::World& world, const std::vector<kvbase::doctor::Check>& checks = kvbase::doctor::CHECKS());

// ---- the Updates card -------------------------------------------------------------------------------------

// The version check `update_state` asks (tests give their own); empty is kvbase::update::check.
using UpdateCheck = std::function<Json(const kvbase::config::Config* cfg, bool force)>;
// The card's state (eleven keys), or the seven-key failure answer. Never throws (Ctrl+C passes).
Json update_state(const kvbase::config::Config* cfg = nullptr, bool force = false, const UpdateCheck& check = {});
// Writes updates.check: {"auto", "config"}. `on` must be a JSON boolean.
Json set_auto_update(const core::World& world, const Json& on);

// ---- the setup window and the installers' commands -------------------------------------------------------

// A command line and the variables laid over the inherited environment.
struct Command {
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;
};
// The full setup's record says it ended READY in `root`: its last_run, or "READY"; "" otherwise.
std::string installed_ready(const std::string& root);
// {root, keys, workspace, installer, bootstrapped, installed}.
Json setup_wizard_state(const core::World& world);
Command setup_wizard_command(const core::World& world, const std::string& workspace = "");
Command install_command(const core::World& world, bool check_only = false);

// ---- the voice test card ----------------------------------------------------------------------------------

// {sentence, presets, current, ready, reason, takes, made_at, folder}.
Json voice_test_state(const core::World& world);
// Keeps one setting: {name, config, params}.
Json keep_voice(const core::World& world, const std::string& name);
// The WAV of one setting's take.
std::string take_file(const core::World& world, const std::string& name);

}  // namespace ui::machine
