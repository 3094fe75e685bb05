// One shot's ffmpeg command, the line that says why it failed, and the second chance of a failed shot.

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>

#include <fmt/printf.h>

#include "common/proc.h"
#include "common/text.h"
#include "toolkit/common/ffmpeg.h"
#include "toolkit/montager/montager.h"

namespace montager {
namespace fs = std::filesystem;

namespace {

// Words by which ffmpeg says what went wrong, and the closing line that says only that something did.
const std::vector<std::string_view> ERROR_WORDS = {"error",         "failed",        "invalid",
                                                   "cannot",        "could not",     "no such",
                                                   "out of memory", "not supported", "unable"};
// This line contains "failed", one of the error words, so it has to be passed over explicitly or
// it could be reported in place of the real cause.
constexpr std::string_view NOT_A_REASON = "conversion failed";
constexpr std::int64_t REASON_CUT = 200;
// A segment this small holds no picture: the encode failed whatever its status says.
constexpr std::uintmax_t SEGMENT_FLOOR = 1000;
// Forgives rounding in measured durations: a clip of 4.9999999 seconds still covers a shot of 5.
constexpr double COVERS_TOLERANCE = 1e-6;

std::string file_name(const std::string& p) {
    const auto cut = p.find_last_of("/\\");
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

// A missing file sets ec and answers false without throwing; a file of exactly 1000 bytes still
// counts as not made.
bool segment_made(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return !ec && size > SEGMENT_FLOOR;
}

}  // namespace

// Builds the arguments up to, but not including, the output path, which the caller appends last.
// With frames given, the frame count decides the length and the length argument is not used.
std::vector<std::string> shot_cmd(const std::string& ffmpeg, const std::string& clip, double off, double length,
                                  bool gpu, const std::string& vf_cpu, const std::string& enc, int width, int height,
                                  int fps, std::optional<long long> frames) {
    std::vector<std::string> cmd = {ffmpeg, "-y"};
    std::vector<std::string> enc_args = venc(enc);
    std::string vf = vf_cpu;
    if (gpu) {
        // These must stand before -i, as ffmpeg applies them to the input that follows. Decoded
        // frames then stay in the card's memory, where scale_cuda needs them.
        cmd.insert(cmd.end(), {"-hwaccel", "cuda", "-hwaccel_output_format", "cuda"});
        // Replaces vf_cpu entirely and has no crop, so this route suits clips that already have
        // the film's shape.
        vf = fmt::sprintf("scale_cuda=%d:%d:interp_algo=lanczos:format=p010le,setsar=1,fps=%d", width, height, fps);
        // The card's filter sets the pixel format itself.
        if (auto it = std::find(enc_args.begin(), enc_args.end(), "-pix_fmt"); it != enc_args.end())
            enc_args.erase(it, std::min(it + 2, enc_args.end()));
    }
    // Half a frame is added so that rounding to milliseconds cannot cost the last picture: 150
    // frames at 30 fps ask for 5.017 seconds, and -frames:v then stops at exactly 150.
    const double t = frames ? (static_cast<double>(*frames) + 0.5) / fps : length;
    // A shot that runs to its clip's last frame can come out a frame or two short once the clip's rate is turned
    // into the film's; its last picture is held for those, so the cut after it stays on the film's grid.
    if (frames && !gpu) vf += ",tpad=stop_mode=clone:stop_duration=1";
    cmd.insert(cmd.end(), {"-ss", fmt::sprintf("%.3f", off), "-i", clip, "-t", fmt::sprintf("%.3f", t), "-an",
                           "-vf", vf});
    if (frames) cmd.insert(cmd.end(), {"-frames:v", std::to_string(*frames)});
    cmd.insert(cmd.end(), enc_args.begin(), enc_args.end());
    return cmd;
}

// Rounds the running end of the cut, not each length, so rounding errors do not add up. Three
// shots of 2.51 seconds at 30 fps end at 75.3, 150.6 and 225.9, which gives 75, 76 and 75 frames,
// 226 in all; rounding each alone would give 225.
std::vector<long long> frame_grid(const CutList& segs, int fps) {
    std::vector<long long> out;
    out.reserve(segs.size());
    double end = 0.0;
    long long at = 0;
    for (const Segment& s : segs) {
        // A zero, negative, infinite or NaN length moves the end by nothing, and one bad value
        // cannot spoil the sums after it.
        if (std::isfinite(s.length) && s.length > 0) end += s.length;
        // Each shot gets at least one frame. What that adds is taken back from the following
        // shots, since their ends are still measured from the running sum.
        const long long next = std::max(at + 1, std::llround(end * fps));
        out.push_back(next - at);
        at = next;
    }
    return out;
}

// A negative code stands for the signal that ended the process, so -9 reads as killed by signal 9
// and gets the memory hint; any other code is explained from the error output.
std::string shot_failure(int code, const std::optional<std::string>& stderr_bytes) {
    if (code < 0) {
        std::string why = fmt::sprintf("the encoder was killed (signal %d)", -code);
        if (-code == SIGKILL) why += " - the machine may be out of memory";
        return why;
    }
    return ffmpeg_reason(stderr_bytes);
}

// Answers the first line holding an error word, as later ones are often consequences of it;
// failing that the last line that is not blank, and "no message" for empty output.
std::string ffmpeg_reason(const std::optional<std::string>& stderr_bytes) {
    const std::string text = kv::text::drop_invalid_utf8(stderr_bytes.value_or(""));
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", from);
        if (end == std::string::npos) end = text.size();
        std::string line = kv::text::strip(std::string_view(text).substr(from, end - from));
        if (!line.empty()) lines.push_back(std::move(line));
        if (end >= text.size()) break;
        // A lone carriage return ends a line too, since ffmpeg redraws its progress with it, while
        // a return and newline pair is skipped as one break.
        from = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    for (const std::string& line : lines) {
        const std::string low = kv::text::lower(line);
        if (low.find(NOT_A_REASON) != std::string::npos) continue;
        for (std::string_view w : ERROR_WORDS)
            if (low.find(w) != std::string::npos) return kv::text::slice(line, 0, REASON_CUT);
    }
    if (lines.empty()) return "no message";
    return kv::text::slice(lines.back(), 0, REASON_CUT);
}

std::pair<int, std::string> run_shot(const std::vector<std::string>& argv) {
    kv::proc::Captured r = toolkit::ffmpeg::run(argv);
    return {r.code, std::move(r.err)};
}

// Tries the steps in order and stops at the first that leaves a real segment, answering how it was
// made. When all fail, the reason is that of the last step tried. A k outside the cut list throws
// from at().
RetryResult retry_shot(std::size_t k, CutList& segs, const std::string& seg_path, const std::string& ffmpeg,
                       const std::string& vf, const std::string& enc, const std::function<bool(const std::string&)>& gpu_ok,
                       const PoolOf& pool_of, int width, int height, int fps, const ShotRun& run) {
    // An empty run falls back to run_shot; the reference keeps the chosen temporary alive until
    // the function ends.
    const ShotRun& runner = run ? run : ShotRun(run_shot);
    const Segment shot = segs.at(k);
    struct Step {
        std::string how, clip;
        double off;
        bool gpu;
    };
    std::vector<Step> steps;
    if (gpu_ok && gpu_ok(shot.clip)) steps.push_back({"the card's route, alone", shot.clip, shot.offset, true});
    // Added without a condition, so there is at least one step and a failure has a reason to give.
    steps.push_back({"the CPU route, alone", shot.clip, shot.offset, false});
    if (pool_of) {
        // Only a clip that lasts the whole shot can stand in: a shorter one would leave every later shot early
        // against its words.
        for (const PoolEntry& e : pool_of(shot.tag, shot.clip))
            if (e.duration + COVERS_TOLERANCE >= shot.length) {
                // Starts at 0.0 because the duration test covers the shot only when the clip plays
                // from its beginning. Just the first clip long enough is tried.
                steps.push_back({"another clip of the same pool (" + file_name(e.clip) + ")", e.clip, 0.0, false});
                break;
            }
    }
    // The grid is worked out over the whole cut, so a substitute fills exactly the frames of the
    // shot it replaces.
    const long long frames = frame_grid(segs, fps).at(k);
    std::string reason;
    for (const Step& s : steps) {
        std::vector<std::string> cmd =
            shot_cmd(ffmpeg, s.clip, s.off, shot.length, s.gpu, vf, enc, width, height, fps, frames);
        cmd.push_back(seg_path);
        std::pair<int, std::string> ran;
        try {
            ran = runner(cmd);
        } catch (const kv::proc::StartError& e) {
            // An encoder that cannot start is treated like a failed step: its message is kept and
            // the next step still runs.
            reason = e.what();
            continue;
        }
        if (ran.first == 0 && segment_made(seg_path)) {
            if (s.clip != shot.clip) {
                Segment moved = shot;
                moved.clip = s.clip;
                moved.offset = s.off;
                // Four is the fewest fields shot_list_rows accepts; a higher count, such as 7, is
                // kept so the tier and the class still count.
                moved.fields = std::max(shot.fields, 4);
                segs[k] = moved;
            }
            return {true, s.how};
        }
        reason = shot_failure(ran.first, ran.second);
    }
    return {false, reason};
}

Pool pool_of(const std::optional<std::string>& tag, const std::string& clip, const std::map<CardIndex, Pool>& cpool,
             const ZonePools& tpool, const Pool& anyclips, const CutList& segs) {
    const TagParts parts = _tag_parts(tag);
    if (parts.stand_in == "extend") return {};
    const Pool* pool = nullptr;
    if (parts.stand_in == "any") {
        pool = &anyclips;
    } else if (parts.card && !parts.stand_in) {
        if (auto it = cpool.find(*parts.card); it != cpool.end()) pool = &it->second;
    } else {
        for (const auto& [name, p] : tpool)
            if (name == parts.zone) {
                pool = &p;
                break;
            }
    }
    if (!pool || pool->empty()) return {};
    std::map<std::string, int> plays;
    for (const Segment& s : segs) ++plays[s.clip];
    std::vector<std::size_t> order(pool->size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto played = [&](const std::string& c) {
        const auto it = plays.find(c);
        return it == plays.end() ? 0 : it->second;
    };
    // Lower rank comes first, then fewer plays in this cut, then pool order: a rank 0 clip played
    // three times still goes before an unplayed one of rank 1.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const PoolEntry &x = (*pool)[a], &y = (*pool)[b];
        return std::make_tuple(_rank(x), played(x.clip), a) < std::make_tuple(_rank(y), played(y.clip), b);
    });
    Pool out;
    // Drops each entry of the failed clip itself, so the result can be empty even when the pool
    // was not.
    for (std::size_t i : order)
        if ((*pool)[i].clip != clip) out.push_back((*pool)[i]);
    return out;
}

}  // namespace montager
