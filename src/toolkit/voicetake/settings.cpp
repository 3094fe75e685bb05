/*
 * Gathers the environment, the episode's configuration and the toolkit's defaults into one
 * Settings value that the rest of voicetake shares. load_settings fills a local copy field by
 * field, using the small parsers above it for JSON, the round count and the launcher, and stores
 * that copy in a function-local static as its last step, so an exception on the way leaves the
 * earlier settings in force. settings() hands out a reference to that same object and set_settings
 * overwrites it. No lock guards it, so storing must not overlap with reads on other threads.
 */
#include "toolkit/voicetake/settings.h"

#include <cstdlib>

#include "common/fs.h"
#include "common/proc.h"
#include "common/text.h"
#include "toolkit/common/compare.h"
#include "toolkit/common/language.h"
#include "toolkit/common/settings.h"
#include "toolkit/linguist/linguist.h"

namespace voicetake {
namespace fs = std::filesystem;
using kv::json::Json;

namespace {

// An unset variable and one set to nothing both come back as an empty string, so callers need only
// one test.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

Settings& current() {
    static Settings s;
    return s;
}

}  // namespace

Json _voice_params(const fs::path& ep_dir) {
    const std::string raw = kv::text::strip(env("EPISODE_VOICE_PARAMS"));
    if (!raw.empty()) {
        auto parsed = kv::json::try_parse(raw);
        return parsed.ok() && parsed.value.is_object() ? parsed.value : Json::object();
    }
    const Json config = toolkit::settings::_kv_config(ep_dir);
    const Json* params = kv::json::member(kv::json::member(&config, "voice"), "params");
    return params && params->is_object() ? *params : Json::object();
}

Json _chunk_params() {
    auto parsed = kv::json::try_load("chunk_params.json", {kv::json::Bom::refuse});
    return parsed.ok() && parsed.value.is_object() ? parsed.value : Json::object();
}

int max_rounds_from(const std::string& value) {
    const std::string text = value.empty() ? "6" : value;
    const auto n = kv::text::parse_int(text);
    // An underscore sends the value to 6 whatever parse_int made of it. The clamp runs in 64 bits
    // before the cast, so a huge number cannot wrap: 4294967297 gives 6, while 0 and -3 give 1.
    if (!n || text.find('_') != std::string::npos) return 6;
    return static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(6, *n)));
}

std::string unquoted(const std::string& value) { return kv::text::strip(kv::text::strip(value), "\""); }

std::vector<std::string> launcher_from(const std::string& value) {
    const std::string text = kv::text::strip(value);
    // An opening bracket commits the value to JSON: a broken list gives no launcher and is not
    // retried as a path. A plain /opt/engine becomes the two words /opt/engine and {port}.
    if (text.starts_with("[")) {
        const auto parsed = kv::json::try_parse(text);
        std::vector<std::string> words;
        if (!parsed || !parsed.value.is_array()) return {};
        for (const auto& w : parsed.value) {
            if (!w.is_string()) return {};
            words.push_back(w.get<std::string>());
        }
        // Of the words, just the first, the program, must be non-blank; later blank words stay as
        // arguments.
        if (words.empty() || kv::text::strip(words.front()).empty()) return {};
        return words;
    }
    const std::string path = unquoted(text);
    if (path.empty()) return {};
    return {path, std::string(PORT_WORD)};
}

std::vector<std::string> launcher_for(const std::vector<std::string>& launcher, int port) {
    std::vector<std::string> argv;
    // Each word is searched, the program included, so --port={port} with 8080 becomes --port=8080.
    for (const std::string& w : launcher) argv.push_back(kv::text::replace(w, PORT_WORD, std::to_string(port)));
    return argv;
}

bool launcher_there(const std::vector<std::string>& launcher) {
    if (launcher.empty()) return false;
    const std::string& program = launcher.front();
    if (program.find('/') != std::string::npos) return kv::fs::is_file(program);
    return kv::proc::which(program).has_value();
}

const Settings& load_settings(const fs::path& ep_dir) {
    namespace lookup = toolkit::settings;
    Settings s;
    s.EP_DIR = ep_dir;
    s.VOICE_REF = lookup::kv_setting(ep_dir, "EPISODE_VOICE_REF", "@@EPISODE_VOICE_REF@@", "your narrator reference clip");
    s.TTS_SERVER = lookup::kv_setting(ep_dir, "EPISODE_TTS_SERVER", "@@EPISODE_TTS_SERVER@@",
                                      "the speech engine's address", "", false);
    s.VOICE_PARAMS = _voice_params(ep_dir);
    s.CHUNK_PARAMS = _chunk_params();
    s.FFMPEG = lookup::kv_setting(ep_dir, "EPISODE_FFMPEG", "@@EPISODE_FFMPEG@@", "ffmpeg", "ffmpeg");
    s.SCRIPT_TXT = ep_dir / "script.txt";
    s.OUTPUT_DIR = ep_dir / "output";
    s.SERVER = s.TTS_SERVER;
    s.PAD_SECONDS = toolkit::compare::PAD_SECONDS;
    s.MAX_PAUSE = toolkit::compare::MAX_PAUSE;
    s.WHISPER_XXL_PATH = lookup::kv_setting(ep_dir, "EPISODE_WHISPER", "@@EPISODE_WHISPER@@", "faster-whisper-xxl",
                                            "faster-whisper-xxl");
    const toolkit::Language language = toolkit::language_at_start();
    toolkit::set_language(language);
    // Slot 1 is the value after --language, so the default list must keep those two words first.
    if (language.other) s.WHISPER_ARGS[1] = linguist::whisper_code(language.lang);
    s.SIM_THRESHOLD = toolkit::compare::SIM_THRESHOLD;
    s.MINLEN_RATIO = toolkit::compare::MINLEN_RATIO;
    s.MAX_CUE_WPS = language.other ? linguist::limits(language.lang).max_wps : 7.0;
    s.MAX_ROUNDS = max_rounds_from(kv::text::strip(env("EPISODE_MAX_ROUNDS")));
    s.SRT_DIR = s.OUTPUT_DIR / "_srt";
    s.EDGE_SOUNDS = kv::text::strip(env("EPISODE_EDGE_SOUNDS")) == "1";
    s.EDGE_DIR = s.OUTPUT_DIR / "_edge";
    s.BEST_DIR = s.OUTPUT_DIR / "_best";
    s.LAUNCHER = launcher_from(env("EPISODE_LAUNCHER"));
    s.GPU_GATE = unquoted(env("EPISODE_GPU_GATE"));
    s.GPU_NAME = kv::text::strip(env("EPISODE_GPU_NAME"));
    // The line above replaced the struct's default with whatever the environment held, so a blank
    // name needs the default put back.
    if (s.GPU_NAME.empty()) s.GPU_NAME = "korvane";
    current() = s;
    return current();
}

const Settings& settings() { return current(); }

void set_settings(const Settings& s) { current() = s; }

}  // namespace voicetake
