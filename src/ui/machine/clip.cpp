// The install's one narrator clip: checked, copied or converted, and named in voice.reference.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/fs.h"
#include "common/proc.h"
#include "common/text.h"
#include "common/wav.h"
#include "kvbase/clips.h"
#include "ui/machine.h"
#include "ui/refusal.h"

namespace ui::machine {

namespace fs = std::filesystem;
namespace config = kvbase::config;

namespace {

// The frames a WAV holds by its header, and its rate; a refusal's text in `why` when it cannot be read.
std::optional<kv::wav::Info> wav_header(const std::string& path, std::string& why) {
    auto info = kv::wav::probe_header(path, &why);
    if (!info) return std::nullopt;
    if (info->frames < info->declared_frames) {
        why = "its data ends before the length its header gives";
        return std::nullopt;
    }
    return info;
}

double rounded(double value, int places) {
    const double scale = std::pow(10.0, places);
    return std::nearbyint(value * scale) / scale;  // half to even, as the page's other numbers
}

bool ends_with_wav(const std::string& path) {
    return kv::text::endswith(kv::text::lower(fs::path(path).filename().string()), ".wav");
}

}  // namespace

std::string clip_problem(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fmt::format("it could not be read ({})", std::strerror(errno ? errno : EACCES));
    char head[12] = {};
    in.read(head, sizeof head);
    if (in.bad()) return fmt::format("it could not be read ({})", std::strerror(errno ? errno : EIO));
    if (in.gcount() < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return "it is not a WAV file - the speech engine clones from WAV only, so convert it (any free audio "
               "converter can) and choose the .wav";
    std::string why;
    const auto info = wav_header(path, why);
    if (!info) return fmt::format("it is a WAV this program cannot read ({})", why);
    const double seconds = info->rate > 0 ? static_cast<double>(info->declared_frames) / info->rate : 0.0;
    if (seconds < CLIP_MIN_SECONDS)
        return fmt::sprintf("it is %.1f seconds long; the clip must be %d to %d seconds of one voice, and ten to "
                            "thirty is best",
                            seconds, static_cast<int>(CLIP_MIN_SECONDS), static_cast<int>(CLIP_MAX_SECONDS));
    if (seconds > CLIP_MAX_SECONDS)
        return fmt::sprintf("it is %.0f seconds long; the clip must be %d to %d seconds - cut it to the clearest "
                            "ten to thirty seconds of one voice",
                            seconds, static_cast<int>(CLIP_MIN_SECONDS), static_cast<int>(CLIP_MAX_SECONDS));
    return "";
}

std::string ffmpeg_of(const core::World& world) {
    const config::Config& cfg = world.cfg;
    const std::string set = kv::text::strip(cfg.get_text("tools.ffmpeg"));
    if (!set.empty() && kv::fs::is_file(set)) return set;
    if (const auto found = kv::proc::which("ffmpeg")) return found->string();
    return "";
}

double wav_seconds(const std::string& path) {
    std::string why;
    const auto info = wav_header(path, why);
    if (!info) throw std::runtime_error(why);
    return static_cast<double>(info->declared_frames) / (info->rate > 0 ? info->rate : 1);
}

Json set_voice_clip(const core::World& world, const std::string& path) {
    // Two requests at once would share the one temporary file and the one clip.
    static std::mutex one_clip;
    std::lock_guard<std::mutex> hold(one_clip);

    const std::string chosen = kv::text::strip(kv::text::strip(path), "\"");
    if (chosen.empty()) throw Refusal("no file was chosen");
    // The system would cut such a name short, or show it as another, and copy another file than the one
    // named.
    if (const std::string bad = name_character(chosen); !bad.empty())
        throw Refusal(fmt::format("the file's name holds {}, which no file's name can hold", bad));
    // Something that is there but holds no clip (a FIFO would block the copy, a device never end) is named as
    // what it is: "no file" would send the buyer looking for one that is there.
    if (const std::string kind = kv::fs::not_a_plain_file(chosen); !kind.empty())
        throw Refusal(fmt::format("{} is not a plain file but {}; choose the clip's own file", chosen, kind));
    if (!kv::fs::is_file(chosen)) throw Refusal(fmt::format("there is no file at {}", chosen));
    refuse_unreadable_settings(world);  // before the clip is copied: it would be kept under no setting
    const fs::path root = install_root_of(world);
    const fs::path clip = fs::path(config::abspath((root / CANONICAL_CLIP).string()));
    const std::string part = clip.string() + ".part.wav";
    const std::string ffmpeg = ffmpeg_of(world);
    const bool is_wav = ends_with_wav(chosen);
    if (is_wav) {
        if (const std::string problem = clip_problem(chosen); !problem.empty()) throw Refusal(problem);
    } else if (ffmpeg.empty()) {
        throw Refusal("that is not a WAV file and ffmpeg is not installed yet to convert it - run episode setup once (it names the packages), "
                      "or save the clip as WAV and choose that");
    }
    std::optional<double> length;
    if (is_wav) {
        try {
            length = wav_seconds(chosen);
        } catch (const std::exception&) {
        }
    }
    fs::create_directories(root);
    std::error_code ec;
    const bool itself = fs::exists(clip, ec) && fs::equivalent(chosen, clip, ec);
    const bool convert = !ffmpeg.empty() && (!is_wav || !length || *length > CLIP_KEEP_SECONDS);
    if (convert) {
        if (const std::string why = kvbase::clips::convert_to_wav(ffmpeg, chosen, part, CLIP_KEEP_SECONDS); !why.empty())
            throw Refusal(why);
        if (const std::string problem = clip_problem(part); !problem.empty()) {
            fs::remove(part, ec);
            throw Refusal(problem);
        }
        fs::rename(part, clip);
    } else if (!itself) {
        // Beside the clip first, then one rename: a copy that fails half-way leaves the good clip whole.
        fs::copy_file(chosen, part, fs::copy_options::overwrite_existing);
        fs::rename(part, clip);
    }
    double seconds = 0.0;
    try {
        seconds = wav_seconds(clip.string());
    } catch (const std::exception&) {
        seconds = length.value_or(0.0);
    }
    const std::string written = set_values(world, {{"voice.reference", clip.string()}});
    return Json{{"path", clip.string()},
                {"source", config::abspath(chosen)},
                {"bytes", static_cast<long long>(fs::file_size(clip))},
                {"seconds", rounded(seconds, 1)},
                {"trimmed", convert},
                {"converted", !is_wav},
                {"config", written}};
}

}  // namespace ui::machine
