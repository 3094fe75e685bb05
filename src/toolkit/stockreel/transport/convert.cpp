#include "toolkit/stockreel/transport/convert.h"

#include <cmath>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/proc.h"
#include "common/text.h"
#include "toolkit/common/ffmpeg.h"
#include "toolkit/stockreel/search/clients.h"
#include "toolkit/stockreel/run/settings.h"

namespace stockreel {

namespace fs = std::filesystem;

namespace {

constexpr int PHOTO_FPS = 30;

// One conversion: false on a refusal or a clip too small; the failure line when it cannot run to its end.
bool convert(const std::vector<std::string>& argv, const fs::path& dest, double limit, const char* what) {
    std::string why;
    try {
        const auto done = toolkit::ffmpeg::run(argv, kv::proc::after(limit));
        if (!done.timed_out) {
            std::error_code ec;
            const auto size = fs::file_size(dest, ec);
            return done.code == 0 && !ec && size > GOOD_CLIP_BYTES;
        }
        why = fmt::format("timed out after {:.0f} s", limit);
    } catch (const kv::proc::StartError& e) {
        why = fmt::format("cannot start {}: {}", argv.front(), e.what());
    }
    std::fputs(fmt::format("   {} failed: {}\n", what, why).c_str(), stdout);
    std::fflush(stdout);
    return false;
}

}  // namespace

std::vector<std::string> _photo_clip_argv(const std::string& ff, const std::string& src_path, const std::string& dest) {
    const int frames = static_cast<int>(std::lround(PHOTO_SECONDS * PHOTO_FPS));
    const std::string zoom = fmt::sprintf("1+%.4f*on/%d", PHOTO_ZOOM - 1.0, frames);
    const std::string filter = fmt::sprintf(
        "scale=3840:2160:force_original_aspect_ratio=increase:flags=lanczos,crop=3840:2160,zoompan=z='%s':d=%d:"
        "x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':s=%dx%d:fps=30,format=yuv420p",
        zoom, frames, MAX_CLIP_WIDTH, MAX_CLIP_WIDTH * 9 / 16);
    return {ff,      "-y",      "-v",       "error",   "-loop",
            "1",     "-framerate", "30",    "-i",      src_path,
            "-t",    kv::text::float_str(PHOTO_SECONDS), "-an", "-vf", filter,
            "-c:v",  "libx264", "-crf",     "20",      "-preset",
            "veryfast", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
            dest};
}

std::vector<std::string> _transcode_argv(const std::string& ff, const std::string& src_path, const std::string& dest) {
    return {ff,     "-y",      "-v",   "error",        "-i",  src_path, "-t",
            std::to_string(COMMONS_CLIP_SECS), "-an", "-vf", fmt::sprintf("scale='min(%d,iw)':-2", MAX_CLIP_WIDTH),
            "-c:v", "libx264", "-crf", "23",           "-preset", "veryfast", "-pix_fmt",
            "yuv420p", "-movflags", "+faststart", dest};
}

bool _photo_clip(const fs::path& src_path, const fs::path& dest) {
    const std::string ff = _ffmpeg();
    if (ff.empty()) return false;
    return convert(_photo_clip_argv(ff, src_path.string(), dest.string()), dest, PHOTO_CLIP_LIMIT, "photo clip");
}

bool _transcode(const fs::path& src_path, const fs::path& dest) {
    const std::string ff = _ffmpeg();
    if (ff.empty()) return false;
    return convert(_transcode_argv(ff, src_path.string(), dest.string()), dest, TRANSCODE_LIMIT, "transcode");
}

}  // namespace stockreel
