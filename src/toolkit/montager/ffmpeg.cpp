#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "common/encoder_probe.h"
#include "common/fs.h"
#include "common/interrupt.h"
#include "common/proc.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/ffmpeg.h"
#include "toolkit/common/settings.h"
#include "toolkit/montager/montager.h"

namespace montager {
namespace fs = std::filesystem;

namespace {

// Time limits of the probes, in seconds.
constexpr double VERSION_LIMIT_S = 20, ENCODER_LIMIT_S = 60, SCALING_LIMIT_S = 60, FFPROBE_LIMIT_S = 30;
// How long a probe past its limit gets between SIGTERM and SIGKILL.
constexpr double END_GRACE_S = 2.0;
const std::vector<std::string> TEST_PATTERN = {"-f", "lavfi", "-i", "color=black:s=1280x720:d=0.5"};

struct Ran {
    bool ended = false;  // started, and ended within its limit
    int code = -1;
    std::string output;  // standard output (or, with a log, nothing)
};

// One child from an argument list in a process group of its own; a run past `limit_s` (negative: none) has
// its group ended and counts as failed, as does a program that cannot start. With `log` both streams go
// there as bytes; otherwise standard output is read.
Ran run_child(const std::vector<std::string>& argv, double limit_s, const fs::path& log = {}) {
    Ran r;
    kv::proc::Options o;
    o.output = log.empty() ? kv::proc::Output::Separate : kv::proc::Output::File;
    o.log_file = log;
    o.new_process_group = true;
    kv::proc::Child child;
    try {
        child = kv::proc::Child::start(argv, o);
    } catch (const kv::proc::StartError&) {
        return r;
    }
    const pid_t group = child.pid();
    toolkit::cleanup::add_group(group);
    struct Forget {
        pid_t g;
        ~Forget() { toolkit::cleanup::remove_group(g); }
    } forget{group};
    const auto deadline = limit_s < 0 ? kv::proc::FOREVER : kv::proc::after(limit_s);
    if (log.empty()) r.output = child.read_rest(deadline, kv::proc::Stream::Out);
    const auto code = child.wait_for(deadline);
    if (!code) {
        child.terminate(END_GRACE_S, true);
        return r;
    }
    r.ended = true;
    r.code = *code;
    return r;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ffmpeg's own "Duration:" line: at the start of a line, after its blanks. A clip's metadata is printed
// before it, and a title or comment holding such text must not set the clip's length.
const kv::re::Pattern& duration_line() {
    static const kv::re::Pattern p{R"((?m)^[ \t]*Duration:\s*(\d+):(\d+):(\d+(?:\.\d+)?))"};
    return p;
}

}  // namespace

bool _ff_ok(const std::string& c) {
    return run_child({c, "-version"}, VERSION_LIMIT_S).ended;
}

bool _enc_ok(const std::string& c, const std::string& encoder, const std::vector<std::string>& extra) {
    return kv::ffmpeg::encoder_works(c, encoder, extra, ENCODER_LIMIT_S, toolkit::ffmpeg::run);
}

std::pair<std::string, std::string> find_ffmpeg() {
    const std::string configured = toolkit::settings::kv_setting(mod().EP_DIR, "EPISODE_FFMPEG", "@@EPISODE_FFMPEG@@",
                                                                 "ffmpeg", "ffmpeg", true, false);
    std::vector<std::string> tried;
    std::string first;
    for (const std::string& c : {configured, std::string("ffmpeg")}) {
        if (c.empty() || std::find(tried.begin(), tried.end(), c) != tried.end()) continue;
        tried.push_back(c);
        if (!_ff_ok(c)) continue;
        if (first.empty()) first = c;
        // The machine check asks the same question the same way.
        if (const std::string enc = kv::ffmpeg::working_nvenc(c, ENCODER_LIMIT_S, toolkit::ffmpeg::run);
            !enc.empty())
            return {c, enc};
    }
    return {first.empty() ? "ffmpeg" : first, "libx264"};
}

bool _gpu_path_ok(const std::string& c) {
    std::vector<std::string> argv = concat({c, "-hide_banner"}, TEST_PATTERN);
    argv = concat(argv, {"-vf", "hwupload_cuda,scale_cuda=1920:1080:format=p010le,setsar=1,fps=24", "-c:v",
                         "av1_nvenc", "-preset", "p5", "-f", "null", "-"});
    const Ran r = run_child(argv, SCALING_LIMIT_S);
    return r.ended && r.code == 0;
}

void _init_encoder() {
    Module& m = mod();
    if (m.FFMPEG) return;
    auto [ffmpeg, enc] = find_ffmpeg();
    m.FFMPEG = ffmpeg;
    m.ENC = enc;
    m.GPU_SCALE = enc == "av1_nvenc" && _gpu_path_ok(ffmpeg);
}

std::vector<std::string> venc(const std::string& enc) {
    if (enc == "av1_nvenc") return {"-c:v", "av1_nvenc", "-preset", "p5", "-cq", "26", "-pix_fmt", "p010le"};
    if (enc == "h264_nvenc") return {"-c:v", "h264_nvenc", "-preset", "p5", "-cq", "23", "-pix_fmt", "yuv420p"};
    return {"-c:v", "libx264", "-preset", "veryfast", "-crf", "23", "-pix_fmt", "yuv420p"};
}

bool is_wide(long long w, long long h, double tol) {
    if (w == 0 || h == 0) return false;
    return std::fabs(static_cast<double>(w) / static_cast<double>(h) - 1.7777777777777777) < tol;
}

std::pair<int, int> clip_dims(const std::string& path) {
    Module& m = mod();
    {
        std::lock_guard hold(m.DIMS_LOCK);
        if (auto it = m.DIMS.find(path); it != m.DIMS.end()) return it->second;
    }
    // ffprobe runs outside the lock: two threads may measure one clip and store the same answer.
    std::pair<int, int> dims{0, 0};
    if (!m.FFPROBE.empty()) {
        const Ran r = run_child({m.FFPROBE, "-v", "error", "-select_streams", "v:0", "-show_entries",
                                 "stream=width,height", "-of", "csv=p=0", path},
                                FFPROBE_LIMIT_S);
        const auto parts = kv::text::split(kv::text::strip(r.output), ",");
        if (r.ended && parts.size() >= 2) {
            const auto w = kv::text::parse_int(parts[0]), h = kv::text::parse_int(parts[1]);
            if (w && h && *w >= INT32_MIN && *w <= INT32_MAX && *h >= INT32_MIN && *h <= INT32_MAX)
                dims = {static_cast<int>(*w), static_cast<int>(*h)};
        }
    }
    std::lock_guard hold(m.DIMS_LOCK);
    return m.DIMS.emplace(path, dims).first->second;
}

double vdur(const std::string& p) {
    Module& m = mod();
    if (!m.FFMPEG) _init_encoder();
    // The report is read as the bytes ffmpeg wrote: it goes to a file of its own, never through a decoder.
    std::string tmpl = (fs::temp_directory_path() / "kv-vdur-XXXXXX").string();
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return 0.0;
    ::close(fd);
    const fs::path log = tmpl;
    double seconds = 0.0;
    try {
        const Ran r = run_child({*m.FFMPEG, "-i", p}, -1, log);
        if (r.ended)
            if (const auto report = kv::fs::read_bytes(log))
                if (const auto hit = duration_line().search(*report)) {
                    const auto h = kv::text::parse_int(hit->group(1)), mi = kv::text::parse_int(hit->group(2));
                    const auto s = kv::text::parse_float(hit->group(3));
                    if (h && mi && s) seconds = static_cast<double>(*h) * 3600 + static_cast<double>(*mi) * 60 + *s;
                }
    } catch (const kv::Interrupted&) {
        std::error_code ec;
        fs::remove(log, ec);
        throw;
    } catch (const std::exception&) {
        seconds = 0.0;
    }
    std::error_code ec;
    fs::remove(log, ec);
    return seconds;
}

}  // namespace montager
