#pragma once
// The installer: puts the toolkit programs from the templates folder into an episode folder (hard
// links, or copies where no link can be made), puts the factory's own programs beside them, and stamps
// the episode's values into "episode_vars.json".
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/episode_files.h"
#include "common/json.h"

namespace factory::make_wrappers {

using Json = kv::json::Json;

// The toolkit files every episode gets from the templates folder, in the build step's order.
inline const std::vector<std::string> TOOLS = {
    "montager",    "stockreel",  "voicetake", "splitvoice", "submend",          "loudtune", "releasecheck",
    "chaptermark", "matchgrade", "vram",      "test_vram",  "run_full_auto.sh", "stampvars"};
// Further toolkit files installed when the templates folder holds them.
inline const std::vector<std::string> MORE_TOOLS = {
    "recheck",      "gapcloser",      "hushsubs",       "test_cadence",  "montager.sh",
    "stockreel.sh", "chaptermark.sh", "make_video.sh",  "loudtune.sh",   "recheck.sh",
    "run_full.sh",  "run_full_2x.sh", "run_full_3x.sh", "run_full_4x.sh"};
// The factory's own programs, installed from the factory program itself (it answers to these names).
inline const std::vector<std::string> FACTORY_PROGRAMS = {"visual_map", "build_kit", "preflight_montage"};
// Linked into every toolkit program, so a missing template of it is no gap.
inline constexpr const char* LINKED_IN = "stampvars";

inline constexpr const char* VARS_FILE = kv::episode_files::VARS;
// The environment variables stamped under "STAMP", when set.
inline const std::vector<std::string> STAMP_NAMES = {
    "EPISODE_TMPL",      "EPISODE_PYTHON_TOOL", "EPISODE_FFMPEG",     "EPISODE_FFPROBE", "EPISODE_WHISPER",
    "EPISODE_VOICE_REF", "EPISODE_LAUNCHER",    "EPISODE_TTS_SERVER", "EPISODE_ROOT"};
// The footage rules stamped, by their plan key (stamped in upper case), in the stamped file's order.
inline const std::vector<std::string> FOOTAGE_RULE_KEYS = {
    "ban_words",     "scenery_must",      "extra_scenery", "habitat_terms", "people_words", "creature_words",
    "apart_signs",   "built_words",       "ridden",        "library",       "hour",         "world",
    "general_scene", "pixabay_categories"};

struct InstallResult {
    std::vector<std::string> installed;  // every file put into the folder, in install order
    std::vector<std::string> missing;    // TOOLS entries with no template (LINKED_IN left out)
    bool vars_written = false;
};

// The stamped values: "STAMP" (the STAMP_NAMES set in `env`, non-empty), "ASSEMBLE_THEMES" ({name,
// start} per zone), "THEMES" ({name, queries} per zone), then each footage rule present in upper case.
Json episode_vars(const std::map<std::string, std::string>& env, const Json& zones,
                  const Json& footage_rules);

// Installs TOOLS and MORE_TOOLS that the templates folder holds (every one again, so a changed template
// reaches the episode), the factory's programs from `factory_program`, and writes VARS_FILE (UTF-8, no
// byte-order mark) when its content changes. An empty `templates` installs no toolkit file.
InstallResult install(const std::filesystem::path& ep_dir, const std::filesystem::path& templates,
                      const std::filesystem::path& factory_program, const Json& vars);

}  // namespace factory::make_wrappers
