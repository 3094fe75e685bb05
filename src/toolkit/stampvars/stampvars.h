#pragma once
// The values the build stamped into an episode folder: `episode_vars.json` beside the toolkit programs,
// written by the build factory when it installs the episode. Two read-only questions over it: the whole
// file (`episode_vars`) and one stamped value (`stamp`), such as the path of ffmpeg.
//
// The file is plain UTF-8: a byte-order mark, like any other fault (missing, unreadable, not JSON, a top
// level that is not an object), makes it read as an empty object. Each folder is read at most once per
// process, however its path is written; a file written or changed afterwards is seen by the next program.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/episode_files.h"
#include "common/json.h"

namespace stampvars {

// The file name, looked for directly in the folder passed in (never in a parent folder).
inline constexpr std::string_view VARS_FILE = kv::episode_files::VARS;

// The folder's episode_vars.json as an object, or an empty object when there is none or it cannot be
// read. The reference stays valid for the life of the process; treat it as read-only. Never throws for
// the file; safe to call from any thread.
const kv::json::Json& episode_vars(const std::filesystem::path& ep_dir);

// The "STAMP" value of `name` (EPISODE_FFMPEG, EPISODE_FFPROBE, EPISODE_VOICE_REF, EPISODE_TTS_SERVER,
// EPISODE_WHISPER, ...) with white space stripped at both ends, or "" when the build knew none: no entry,
// or an entry that is not a text. A "STAMP" that is not an object reads as no stamped values.
std::string stamp(const std::filesystem::path& ep_dir, std::string_view name);

}  // namespace stampvars
