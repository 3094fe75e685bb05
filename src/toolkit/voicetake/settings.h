#pragma once
// The recorder's settings block: everything voicetake fixes while it starts, in a fixed order, so that a
// missing tool or engine address stops it (three lines, status 1) before any work. Set once, then only read.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace voicetake {

// Where the launcher's command, as the steps hand it on, takes the port.
inline constexpr std::string_view PORT_WORD = "{port}";

struct Settings {
    std::filesystem::path EP_DIR, SCRIPT_TXT, OUTPUT_DIR, SRT_DIR, EDGE_DIR, BEST_DIR;
    std::string VOICE_REF, TTS_SERVER, SERVER, FFMPEG, WHISPER_XXL_PATH;
    kv::json::Json VOICE_PARAMS = kv::json::Json::object();
    kv::json::Json CHUNK_PARAMS = kv::json::Json::object();
    std::string WHISPER_MODEL = "large-v3-turbo";
    std::vector<std::string> WHISPER_ARGS{"--language", "en",   "--compute_type", "float16",
                                          "--output_format", "srt", "--beep_off"};
    std::vector<std::string> FINAL_SRT_ARGS{"--sentence"};
    double MAX_CUE_WPS = 7.0;
    std::size_t BATCH = 60;
    double PAD_SECONDS = 0.4;
    double MAX_PAUSE = 0.45;
    int SIL_DB = -50;
    double MAX_SILENCE_FAIL = 0.9;
    std::uintmax_t MIN_WAV_BYTES = 20000;
    double SIM_THRESHOLD = 0.93;
    double MINLEN_RATIO = 0.92;
    double GEN_TIMEOUT_S = 300;
    int MAX_ROUNDS = 6;
    bool EDGE_SOUNDS = false;
    // The command that starts an engine, "{port}" where the port goes; empty for none.
    std::vector<std::string> LAUNCHER;
    double STEP_ASIDE_BELOW_GIB = 12.0;
    std::string GPU_GATE;
    std::string GPU_NAME = "korvane";
    double GATE_REST_S = 600;
};

// The voice setting: EPISODE_VOICE_PARAMS as a JSON object (anything else in it: empty, and the
// configuration is not read), else the configuration's voice.params object, else empty.
kv::json::Json _voice_params(const std::filesystem::path& ep_dir);
// chunk_params.json of the working folder as an object; empty when missing or unusable.
kv::json::Json _chunk_params();
// EPISODE_MAX_ROUNDS clamped to 1..6; 6 when unset or not a whole number.
int max_rounds_from(const std::string& value);
// An environment value with white space, then surrounding double quotes, removed.
std::string unquoted(const std::string& value);
// EPISODE_LAUNCHER read: the JSON list of the command's words the steps hand on, or one program's path (white
// space, then double quotes, taken off) that is given the port; empty for nothing or a list of anything else.
std::vector<std::string> launcher_from(const std::string& value);
// The launcher's command for `port`.
std::vector<std::string> launcher_for(const std::vector<std::string>& launcher, int port);
// The launcher's program is there: a path that names a file, or a name found on PATH.
bool launcher_there(const std::vector<std::string>& launcher);

// Runs the block in its order for a program in `ep_dir` (steps 1 to 14 and 17), sets the toolkit's language
// record, and keeps the result as the settings below. A missing required setting stops the program.
const Settings& load_settings(const std::filesystem::path& ep_dir);
// The settings as loaded or set (defaults until then).
const Settings& settings();
void set_settings(const Settings& s);

}  // namespace voicetake
