#include "toolkit/releasecheck/film_checks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iostream>
#include <optional>
#include <system_error>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/fs.h"
#include "common/interrupt.h"
#include "common/proc.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/silence.h"

namespace releasecheck {

namespace {

std::ostream& console(const Gate& g) {
    return g.out ? *g.out : std::cout;
}

// A word a POSIX shell takes as it stands, else the word in single quotes.
std::string shell_word(const std::string& s) {
    const bool plain = !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '.' || c == '/' || c == '-';
    });
    if (plain) return s;
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct DeadAir {
    std::string name;
    double seconds;
};

// The silence map of the whole narration, made by hushsubs for the buyer to see every gap.
void silence_map(Gate& g) {
    const fs::path program = g.EP_DIR / "hushsubs";
    if (!kv::fs::exists(program)) return;
    console(g).flush();
    kv::proc::Options o;
    o.cwd = g.EP_DIR;
    o.output = kv::proc::Output::Inherit;
    o.new_process_group = true;
    try {
        kv::proc::Child child = kv::proc::Child::start({program.string()}, o);
        toolkit::cleanup::add_group(child.pid());
        const auto code = child.wait_for(kv::proc::after(g.hushsubs_limit));
        if (!code) {
            child.terminate(2.0, true);
            toolkit::cleanup::remove_group(child.pid());
            g.warns.push_back(
                fmt::sprintf("could not build the silence map: hushsubs ran longer than %.0f s and "
                             "was stopped",
                             HUSHSUBS_LIMIT));
            return;
        }
        toolkit::cleanup::remove_group(child.pid());
    } catch (const kv::proc::StartError& e) {
        g.warns.push_back(fmt::sprintf("could not build the silence map: %s", e.what()));
        return;
    }
    g.fails.push_back("   -> see every gap: output/episode_silences.srt (+ .txt, worst first)");
}

// Packet times are kept to the millisecond.
constexpr double TIME_SLACK = 0.0015;
constexpr double TAIL_S = 0.25;

// "30/1" or "30000/1001" as a number; 0 when it is none.
double rate_of(const std::string& text) {
    const auto cut = text.find('/');
    const auto num = kv::text::parse_float(text.substr(0, cut));
    const std::optional<double> den = cut == std::string::npos
                                          ? std::optional<double>(1.0)
                                          : kv::text::parse_float(text.substr(cut + 1)).value;
    return num && den && *den > 0 && *num > 0 ? *num / *den : 0.0;
}

}  // namespace

PictureTimeline picture_timeline(const std::string& ffprobe, const fs::path& film) {
    PictureTimeline t;
    kv::proc::Options o;
    o.output = kv::proc::Output::Separate;
    const kv::proc::Completed probe =
        kv::proc::run({ffprobe, "-v", "error", "-select_streams", "v:0", "-show_entries",
                       "stream=r_frame_rate:packet=pts_time", "-of", "compact", film.string()},
                      o);
    for (const std::string& line : kv::text::splitlines(probe.output)) {
        if (line.starts_with("stream|r_frame_rate=")) t.fps = rate_of(line.substr(20));
        if (!line.starts_with("packet|pts_time=")) continue;
        if (const auto v = kv::text::parse_float(line.substr(16)); v && std::isfinite(*v))
            t.times.push_back(*v);
    }
    std::sort(t.times.begin(), t.times.end());
    // A film without a picture or its rate is the codec line's business.
    if (probe.code != 0) t.why = fmt::sprintf("ffprobe ended with %d", probe.code);
    return t;
}

std::vector<std::string> timeline_faults(const PictureTimeline& whole, double narration) {
    std::vector<std::string> out;
    if (!whole.why.empty() || whole.times.empty() || whole.fps <= 0) return out;
    // The mux ends the picture with the words, at the packets it had interleaved last: what it keeps or drops
    // after the words' last TAIL_S is no part of the film's timeline.
    PictureTimeline t = whole;
    if (narration > 0)
        t.times.erase(std::upper_bound(t.times.begin(), t.times.end(), narration - TAIL_S), t.times.end());
    const double frame = 1.0 / t.fps;
    std::size_t holes = 0, first = 0;
    for (std::size_t n = 1; n < t.times.size(); ++n)
        if (t.times[n] - t.times[n - 1] > 1.5 * frame + TIME_SLACK && holes++ == 0) first = n;
    if (holes > 0)
        out.push_back(
            fmt::sprintf("video picture has %d hole(s) - the first after %.3f s, %.3f s with no frame "
                         "-> re-run the render",
                         holes, t.times[first - 1], t.times[first] - t.times[first - 1]));
    std::size_t worst = 0;
    double off = 0;
    for (std::size_t n = 0; n < t.times.size(); ++n)
        if (const double d = std::fabs(t.times[n] - static_cast<double>(n) * frame); d > off) {
            off = d;
            worst = n;
        }
    if (off > 0.5 * frame + TIME_SLACK)
        out.push_back(
            fmt::sprintf("video picture runs off the narration: frame %d plays at %.3f s, not %.3f s "
                         "(%.1f frames) -> re-run the render",
                         worst, t.times[worst], static_cast<double>(worst) * frame, off / frame));
    // The picture lasts as long as the words: its last frame shows for a frame's time, and the mux leaves
    // off no more than the words' last TAIL_S.
    const double stops = whole.times.back() + frame;
    if (narration > 0 && stops < narration - TAIL_S - TIME_SLACK)
        out.push_back(
            fmt::sprintf("video picture stops at %.3f s, %.3f s before the narration ends at %.3f s "
                         "-> re-run the render",
                         stops, narration - stops, narration));
    return out;
}

double mt(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return -1.0;
        throw std::system_error(errno, std::generic_category(), "cannot read the time of " + path.string());
    }
    return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
}

std::vector<fs::path> chunk_wavs(const fs::path& output) {
    return toolkit::silence::chunk_takes(output);
}

std::string repair_command(const fs::path& ep_dir) {
    return shell_word((ep_dir / "gapcloser").string());
}

void check_review(Gate& g) {
    std::optional<long long> review;
    if (kv::fs::exists(g.REPORT)) {
        std::string why;
        const auto bytes = kv::fs::read_bytes(g.REPORT, &why);
        // No guard: a report that is there but cannot be read ends the gate.
        if (!bytes) throw std::runtime_error("cannot read " + g.REPORT.string() + ": " + why);
        static const kv::re::Pattern NEEDS{R"(Needs review:\s*(\d+))"};
        if (const auto m = NEEDS.search(kv::text::drop_invalid_utf8(*bytes)))
            review = std::stoll(m->group(1));
    }
    if (!review)
        g.warns.push_back("verify_report.txt missing/unreadable - did step 1 run?");
    else if (*review > 0)
        g.fails.push_back(
            fmt::sprintf("verify_report says %d chunk(s) NEED REVIEW (see verify_report.txt)", *review));
}

void check_dead_air(Gate& g) {
    std::vector<DeadAir> records;
    try {
        for (const fs::path& wav : chunk_wavs(g.OUTPUT)) {
            // A take that cannot be read is said on its own; the others are still measured, so dead air found
            // in them still fails the film.
            try {
                const toolkit::silence::Take take = toolkit::silence::read_take(wav);
                if (take.samples.empty()) continue;
                const double longest = toolkit::silence::longest_pause(take);
                if (longest >= DEAD_AIR_LIMIT) records.push_back({wav.filename().string(), longest});
            } catch (const std::exception& e) {
                g.warns.push_back(fmt::sprintf("dead-air check could not run: %s", e.what()));
            }
        }
        if (records.empty()) return;
        std::stable_sort(records.begin(), records.end(),
                         [](const DeadAir& a, const DeadAir& b) { return a.seconds > b.seconds; });
        g.fails.push_back(fmt::sprintf("DEAD AIR in %d chunk(s) - worst %s %.1fs. Repair: ", records.size(),
                                       records[0].name, records[0].seconds) +
                          repair_command(g.EP_DIR));
    } catch (const std::exception& e) {
        g.warns.push_back(fmt::sprintf("dead-air check could not run: %s", e.what()));
        return;
    }
    silence_map(g);
}

void check_files(Gate& g) {
    if (!kv::fs::exists(g.MASTER))
        g.fails.push_back("episode_final_master.wav MISSING");
    else if (mt(g.MASTER) < mt(g.RAW) - FRESH_SLACK)
        g.fails.push_back("master is OLDER than the raw audio -> STALE MASTER (re-run)");
    if (!kv::fs::exists(g.VIDEO))
        g.fails.push_back("episode_video.mkv MISSING");
    else if (mt(g.VIDEO) < mt(g.MASTER) - FRESH_SLACK)
        g.fails.push_back("video is OLDER than the master -> STALE VIDEO (re-run)");
}

void check_video(Gate& g) {
    if (!kv::fs::exists(g.VIDEO)) {
        g.vinfo = "?";
        return;
    }
    try {
        kv::proc::Options o;
        o.output = kv::proc::Output::Separate;
        const kv::proc::Completed probe =
            kv::proc::run({g.FFPROBE, "-v", "error", "-select_streams", "v:0", "-show_entries",
                           "stream=codec_name,width,height", "-of", "default=nw=1", g.VIDEO.string()},
                          o);
        static const kv::re::Pattern CODEC{R"(codec_name=(\w+))"}, WIDTH{R"(width=(\d+))"},
            HEIGHT{R"(height=(\d+))"};
        const auto c = CODEC.search(probe.output);
        const auto w = WIDTH.search(probe.output);
        const auto h = HEIGHT.search(probe.output);
        const std::string codec = c ? c->group(1) : "?";
        const long long width = w ? std::stoll(w->group(1)) : 0;
        const long long height = h ? std::stoll(h->group(1)) : 0;
        if (codec != "av1")
            g.warns.push_back(
                fmt::sprintf("video codec is '%s' (expected av1 - check the encoder line)", codec));
        if (width < 3840)
            g.warns.push_back(fmt::sprintf("video is %dx%d (expected 3840x2160)", width, height));
        g.vinfo = fmt::sprintf("%s %dx%d", codec, width, height);
        // The picture keeps the narration's clock: frame n at n / fps to the end of the words.
        const PictureTimeline t = picture_timeline(g.FFPROBE, g.VIDEO);
        if (!t.why.empty())
            g.warns.push_back("picture timeline not read: " + t.why);
        else
            for (std::string& f : timeline_faults(t, wav_dur(kv::fs::exists(g.MASTER) ? g.MASTER : g.RAW)))
                g.fails.push_back(std::move(f));
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception& e) {
        g.warns.push_back(fmt::sprintf("ffprobe failed: %s", e.what()));
        g.vinfo = "?";
    }
}

}  // namespace releasecheck
