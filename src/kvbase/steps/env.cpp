#include <filesystem>

#include "common/fs.h"
#include "common/text.h"
#include "kvbase/errors.h"
#include "kvbase/runner.h"
#include "kvbase/steps_servers.h"
#include "kvbase/steps.h"
#include "kvbase/voice_presets.h"

namespace kvbase::steps {

namespace {

// A setting as the text handed to a child: empty for a missing or empty value, zero and false included.
std::string setting_text(const Json& v) {
    if (v.is_null()) return "";
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "True" : "";
    if (v.is_number_integer()) return v.get<long long>() == 0 ? "" : std::to_string(v.get<long long>());
    if (v.is_number_unsigned())
        return v.get<unsigned long long>() == 0 ? "" : std::to_string(v.get<unsigned long long>());
    if (v.is_number_float()) return v.get<double>() == 0.0 ? "" : kv::text::float_str(v.get<double>());
    if (v.empty()) return "";
    return kv::json::dumps(v);
}

// Lexical normalisation of a path handed to a child: "." parts dropped, ".." cancelling the part before,
// doubled and trailing separators collapsed.
std::string normalise(const std::string& value) {
    std::string out = std::filesystem::path(value).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

bool passed_as_made(const std::string& name) {
    return name == "EPISODE_TTS_SERVER" || name == "EPISODE_LAUNCHER" || name == "EPISODE_VOICE_PARAMS" ||
           name == "EPISODE_VISION_SERVER" || name == "EPISODE_DOWNLOAD_WORKERS";
}

// The launcher as a JSON list of its words, its program's path normalised as every path handed on; "" for
// no launcher.
std::string launcher_text(std::vector<std::string> words) {
    if (words.empty()) return "";
    if (words.front().find('/') != std::string::npos) words.front() = normalise(words.front());
    kv::json::Json list = kv::json::Json::array();
    for (const std::string& w : words) list.push_back(w);
    return kv::json::dumps(list);
}

}  // namespace

EnvVars toolkit_env(const Context& ctx) {
    const config::Config& cfg = ctx.cfg;
    // The recorder starts its repair engines with the very command the voice step starts engines with.
    std::string launcher;
    try {
        launcher = launcher_text(launcher_words(cfg));
    } catch (const errors::KVError&) {
        // A launcher that is no command: the voice step names the setting; the recorder starts none.
    }
    EnvVars made = {
        {"EPISODE_TMPL", setting_text(cfg.get("tools.template_dir"))},
        {"EPISODE_PYTHON_TOOL", ctx.toolkit_python()},
        {"EPISODE_FFMPEG", cfg.find_binary("ffmpeg", "tools.ffmpeg")},
        {"EPISODE_FFPROBE", cfg.find_binary("ffprobe", "tools.ffprobe")},
        {"EPISODE_WHISPER", setting_text(cfg.get("transcribe.exe"))},
        {"EPISODE_VOICE_REF", setting_text(cfg.get("voice.reference"))},
        {"EPISODE_LAUNCHER", launcher},
        {"EPISODE_TTS_SERVER", setting_text(cfg.get("voice.server_url"))},
        {"EPISODE_VISION_SERVER", setting_text(cfg.get("vision.server_url"))},
        {"EPISODE_DOWNLOAD_WORKERS", setting_text(cfg.get("stock.download_workers"))},
        {"EPISODE_ROOT", setting_text(cfg.get("workspace"))},
    };
    const Json params = voice_params(cfg);
    if (!params.empty()) {
        kv::json::DumpOptions opts;
        opts.sort_keys = true;
        made.emplace_back("EPISODE_VOICE_PARAMS", kv::json::dumps(params, opts));
    }
    if (!cfg.path.empty() && kv::fs::is_file(cfg.path))
        made.emplace_back("EPISODE_CONFIG", config::abspath(cfg.path));
    const std::string creds = kv::text::strip(cfg.get_text("credentials_file"));
    if (!creds.empty()) made.emplace_back("EPISODE_CREDENTIALS", runner::expand_path(creds));

    EnvVars out;
    for (auto& [name, value] : made) {
        if (value.empty()) continue;
        out.emplace_back(name, passed_as_made(name) ? value : normalise(value));
    }
    return out;
}

runner::Env as_env(const EnvVars& vars) {
    runner::Env env;
    for (const auto& [k, v] : vars) env[k] = v;
    return env;
}

Json voice_params(const config::Config& cfg) {
    const Json saved = cfg.get("voice.params");
    if (saved.is_object() && !saved.empty()) return saved;
    return voice_presets::params_for(cfg.get_text("voice.preset"));
}

std::string program_file(const std::string& name) {
    return (std::filesystem::path(config::PROGRAM_DIR()) / name).string();
}

}  // namespace kvbase::steps
