/*
 * Turns the outcome of ffmpeg and ffprobe runs into a yes, a no or a sentence saying why. Each run
 * follows the same path: the program's name is settled, a function without side effects builds the
 * argument vector, and the process runs under a time limit. The film check weighs the duration and
 * frame size in ffprobe's JSON against the file's size, while both conversions share one runner
 * that judges the file ffmpeg left behind. A program that cannot start is an expected outcome,
 * caught here and turned into a result. The names found are kept for the run and shared by its
 * threads.
 */
#include "toolkit/stockreel/transport/convert.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <system_error>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/json.h"
#include "common/proc.h"
#include "common/text.h"
#include "toolkit/common/ffmpeg.h"
#include "toolkit/common/settings.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

namespace fs = std::filesystem;

namespace {

// _photo_clip_argv also spells 30 out as text, in the input's frame rate and in the filter's fps,
// so all three must change together or the zoom's frame count no longer fits the clip's length.
constexpr int PHOTO_FPS = 30;
constexpr double FFMPEG_PROBE_SECONDS = 60.0;

// One conversion: false on a refusal or a clip too small; the failure line when it cannot run to its end.
bool convert(const std::vector<std::string>& argv, const fs::path& dest, double limit, const char* what) {
    // Filled only on the two paths that print; a run that ends in time returns from inside the try
    // and says nothing.
    std::string why;
    try {
        const auto done = toolkit::ffmpeg::run(argv, kv::proc::after(limit));
        if (!done.timed_out) {
            std::error_code ec;
            const auto size = fs::file_size(dest, ec);
            // An exit code of 0 is not enough: a file that was never written sets ec, and one of
            // exactly GOOD_CLIP_BYTES still fails because the comparison is strict.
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

// A duration field of ffprobe's JSON ("12.5", or "N/A"): seconds, 0 when it names none.
double seconds_of(const kv::json::Json* v) {
    if (!v || !v->is_string()) return 0.0;
    const auto n = kv::text::parse_float(v->get<std::string>());
    // The finite check keeps an infinity or a NaN out of the length test and the bytes-a-second
    // division in _not_a_film.
    return n && std::isfinite(*n) ? *n : 0.0;
}

// Shared by every thread that checks files; the exchange in _not_a_film lets just one of them
// print the line.
std::atomic<bool> probe_missing_said{false};

}  // namespace

std::string _ffprobe() {
    static std::once_flag once;
    static std::string found;
    // Threads that come together wait here until the value is written, so the plain read below
    // sees a finished string that does not change again.
    std::call_once(once, [] {
        found = toolkit::settings::kv_setting(state().EP_DIR, "EPISODE_FFPROBE", "@@EPISODE_FFPROBE@@", "ffprobe",
                                              "ffprobe", false, false);
        if (found.empty()) found = "ffprobe";
    });
    return found;
}

std::vector<std::string> _film_probe_argv(const std::string& probe, const std::string& path) {
    // v:0 narrows the list to the first video stream, so a file with sound alone yields an empty
    // list. The container's duration is asked for too, as some formats carry none on the stream.
    return {probe,   "-v",   "error", "-select_streams",
            "v:0",   "-show_entries", "stream=codec_type,duration,width,height:format=duration",
            "-of",   "json", path};
}

double _film_bytes_per_second(long long width, long long height) {
    const double pixels = static_cast<double>(std::max(0LL, width)) * static_cast<double>(std::max(0LL, height));
    // A width or height that is unknown, zero or negative gets the full 3840x2160 allowance, not
    // the floor.
    if (pixels <= 0) return FILM_BYTES_PER_SECOND_4K;
    // 1920x1080 has a quarter of the reference pixels and may hold 10e6 bytes a second; 640x360
    // would come to about 1.1e6 and is raised to the floor of 4e6.
    return std::max(FILM_BYTES_PER_SECOND_FLOOR, FILM_BYTES_PER_SECOND_4K * pixels / (3840.0 * 2160.0));
}

std::optional<std::string> _not_a_film(const fs::path& path) {
    kv::proc::Captured done;
    try {
        done = toolkit::ffmpeg::run(_film_probe_argv(_ffprobe(), path.string()), kv::proc::after(FILM_PROBE_LIMIT));
    } catch (const kv::proc::StartError& e) {
        if (!probe_missing_said.exchange(true)) {
            std::fputs(fmt::format("   ffprobe cannot be run ({}) - downloaded files are taken unchecked\n", e.what())
                           .c_str(),
                       stdout);
            std::fflush(stdout);
        }
        return std::nullopt;
    }
    if (done.timed_out) return fmt::format("ffprobe did not finish within {:.0f} s", FILM_PROBE_LIMIT);
    if (done.code != 0) {
        // The error text goes into the returned sentence, so it is made valid UTF-8 first and then
        // cut to its first line and a length of 120.
        std::string first = kv::text::strip(kv::text::drop_invalid_utf8(done.err));
        if (const auto cut = first.find('\n'); cut != std::string::npos) first = first.substr(0, cut);
        return "ffprobe cannot read it" + (first.empty() ? std::string() : " (" + kv::text::slice(first, 0, 120) + ")");
    }
    const auto parsed = kv::json::try_parse(done.out);
    const kv::json::Json* streams = parsed.ok() ? kv::json::member(&parsed.value, "streams") : nullptr;
    // Output that does not parse ends here as well, because streams is then null.
    if (!streams || !streams->is_array() || streams->empty()) return std::string("no video stream");
    double secs = seconds_of(kv::json::member(&streams->front(), "duration"));
    // The stream's own duration wins; the container's stands in when that is absent or not
    // positive, so "N/A" on the stream and "12.5" on the container give 12.5 s.
    if (secs <= 0) secs = seconds_of(kv::json::member(kv::json::member(&parsed.value, "format"), "duration"));
    // The limit itself is too short: a picture of exactly 2.0 s is turned down.
    if (!(secs > FILM_MIN_SECONDS))
        return fmt::format("its picture lasts {:.1f} s, not over {:.0f} s", secs, FILM_MIN_SECONDS);
    // A dimension that is missing or no integer becomes 0, which _film_bytes_per_second answers
    // with its 3840x2160 allowance.
    const auto dim = [&](const char* key) {
        const kv::json::Json* v = kv::json::member(&streams->front(), key);
        return v && v->is_number_integer() ? v->get<long long>() : 0LL;
    };
    const long long w = dim("width"), h = dim("height");
    std::error_code ec;
    const auto bytes = fs::file_size(path, ec);
    // secs is above FILM_MIN_SECONDS by now, so the division is never by zero. A 90 MB file of 5 s
    // at 1920x1080 comes to 18 MB a second against 10 and is refused.
    const double rate = ec ? 0.0 : static_cast<double>(bytes) / secs, most = _film_bytes_per_second(w, h);
    if (rate > most)
        return fmt::format("{:.0f} MB for {:.1f} s of {}x{} picture, {:.1f} MB a second where a stock film holds "
                           "at most {:.1f}",
                           static_cast<double>(bytes) / 1e6, secs, w, h, rate / 1e6, most / 1e6);
    return std::nullopt;
}

std::vector<std::string> _photo_clip_argv(const std::string& ff, const std::string& src_path, const std::string& dest) {
    // Rounded, not truncated, so a product that lands just under a whole number loses no frame; 6
    // s would give 180.
    const int frames = static_cast<int>(std::lround(PHOTO_SECONDS * PHOTO_FPS));
    // "on" is zoompan's output frame number, so the zoom grows evenly from 1 towards PHOTO_ZOOM. A
    // PHOTO_ZOOM of 1.1 over 180 frames would give 1+0.1000*on/180.
    const std::string zoom = fmt::sprintf("1+%.4f*on/%d", PHOTO_ZOOM - 1.0, frames);
    // The still is scaled until it covers the 16:9 frame and the overhang is cropped, so no bars
    // appear; the x and y expressions keep the window centred as it narrows.
    const std::string filter = fmt::sprintf(
        "scale=3840:2160:force_original_aspect_ratio=increase:flags=lanczos,crop=3840:2160,zoompan=z='%s':d=%d:"
        "x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':s=%dx%d:fps=30,format=yuv420p",
        zoom, frames, MAX_CLIP_WIDTH, MAX_CLIP_WIDTH * 9 / 16);
    // The loop option repeats the still without end, so the -t limit is what finishes the clip.
    return {ff,      "-y",      "-v",       "error",   "-loop",
            "1",     "-framerate", "30",    "-i",      src_path,
            "-t",    kv::text::float_str(PHOTO_SECONDS), "-an", "-vf", filter,
            "-c:v",  "libx264", "-crf",     "20",      "-preset",
            "veryfast", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
            dest};
}

std::vector<std::string> _transcode_argv(const std::string& ff, const std::string& src_path, const std::string& dest) {
    // The height of -2 keeps the proportions and rounds to an even number, which yuv420p needs.
    // min() leaves narrower pictures at their own width, and the quotes keep its comma from being
    // read as the end of the filter.
    return {ff,     "-y",      "-v",   "error",        "-i",  src_path, "-t",
            std::to_string(COMMONS_CLIP_SECS), "-an", "-vf", fmt::sprintf("scale='min(%d,iw)':-2", MAX_CLIP_WIDTH),
            "-c:v", "libx264", "-crf", "23",           "-preset", "veryfast", "-pix_fmt",
            "yuv420p", "-movflags", "+faststart", dest};
}

bool _photo_clip(const fs::path& src_path, const fs::path& dest) {
    const std::string ff = _ffmpeg();
    // With no ffmpeg found nothing is run and dest is left untouched.
    if (ff.empty()) return false;
    return convert(_photo_clip_argv(ff, src_path.string(), dest.string()), dest, PHOTO_CLIP_LIMIT, "photo clip");
}

bool _transcode(const fs::path& src_path, const fs::path& dest) {
    const std::string ff = _ffmpeg();
    if (ff.empty()) return false;
    return convert(_transcode_argv(ff, src_path.string(), dest.string()), dest, TRANSCODE_LIMIT, "transcode");
}

std::string _ffmpeg() {
    State& s = state();
    {
        // The lock covers only the stored name, not the trial runs below, which may each take up
        // to FFMPEG_PROBE_SECONDS. Threads that arrive before the first result is stored may
        // therefore each do the search.
        std::lock_guard hold(s.FFMPEG_LOCK);
        if (s.FFMPEG) return *s.FFMPEG;
    }
    const std::string configured = toolkit::settings::kv_setting(
        s.EP_DIR, "EPISODE_FFMPEG", "@@EPISODE_FFMPEG@@", "ffmpeg", "ffmpeg", false, false);
    std::string found;
    // The configured program goes first and the bare name second. A candidate is accepted when it
    // starts and ends in time; its exit code is not looked at.
    for (const std::string& candidate : {configured, std::string("ffmpeg")}) {
        if (candidate.empty()) continue;
        try {
            const auto done =
                toolkit::ffmpeg::run({candidate, "-version"}, kv::proc::after(FFMPEG_PROBE_SECONDS));
            if (done.timed_out) continue;
        } catch (const kv::proc::StartError&) {
            continue;
        }
        found = candidate;
        break;
    }
    std::lock_guard hold(s.FFMPEG_LOCK);
    // An empty result is stored too, so later calls return "" at once and do not search again.
    s.FFMPEG = found;
    return found;
}

}  // namespace stockreel
