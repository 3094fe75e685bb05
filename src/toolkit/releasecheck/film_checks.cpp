#include "toolkit/releasecheck/film_checks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <system_error>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/episode_files.h"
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
    g.fails.push_back(
        "   -> see every gap: " + kv::episode_files::in_output(kv::episode_files::SILENCES_SRT) +
        " (+ .txt, worst first)");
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

namespace {

// The fields of one line of ffprobe's compact output ("packet|stream_index=0|pts_time=0.033000|...").
std::map<std::string, std::string> compact_fields(const std::string& line) {
    std::map<std::string, std::string> out;
    for (const std::string& field : kv::text::split(line, "|"))
        if (const auto eq = field.find('='); eq != std::string::npos)
            out[field.substr(0, eq)] = field.substr(eq + 1);
    return out;
}

std::optional<double> seconds_of(const std::map<std::string, std::string>& fields, const std::string& key) {
    const auto it = fields.find(key);
    if (it == fields.end()) return std::nullopt;
    const auto v = kv::text::parse_float(it->second);
    return v && std::isfinite(*v) ? std::optional<double>(*v) : std::nullopt;
}

// ffprobe's last word on a file it could not read, without the file's name it starts with.
std::string probe_error(const kv::proc::Captured& probe, const fs::path& film) {
    std::string last;
    for (const std::string& line : kv::text::splitlines(probe.err))
        if (!kv::text::strip(line).empty()) last = kv::text::strip(line);
    if (last.starts_with(film.string() + ": ")) last = last.substr(film.string().size() + 2);
    return last.empty() ? fmt::sprintf("ffprobe ended with %d", probe.code) : "ffprobe: " + last;
}

}  // namespace

FilmStreams film_streams(const std::string& ffprobe, const fs::path& film) {
    FilmStreams f;
    std::error_code ec;
    if (fs::is_regular_file(film, ec) && fs::file_size(film, ec) == 0 && !ec) {
        f.why = "it is 0 bytes";
        return f;
    }
    const kv::proc::Captured probe =
        kv::proc::capture({ffprobe, "-v", "error", "-show_entries",
                           "stream=index,codec_type,r_frame_rate:stream_disposition=default:packet=stream_index,pts_time,"
                           "duration_time",
                           "-of", "compact", film.string()});
    if (probe.code != 0) {
        f.why = probe_error(probe, film);
        return f;
    }
    // The streams are listed after their packets: the packets are kept by stream until the first video and
    // the first audio stream are known.
    std::map<std::string, std::vector<std::pair<double, double>>> packets;  // stream -> (pts, duration)
    std::string video, audio;
    bool audio_default = false;
    for (const std::string& line : kv::text::splitlines(probe.out)) {
        const auto fields = compact_fields(line);
        if (line.starts_with("packet|")) {
            const auto pts = seconds_of(fields, "pts_time");
            if (!pts || !fields.count("stream_index")) continue;
            packets[fields.at("stream_index")].emplace_back(*pts,
                                                            seconds_of(fields, "duration_time").value_or(0));
        } else if (line.starts_with("stream|") && fields.count("index")) {
            const std::string type = fields.count("codec_type") ? fields.at("codec_type") : "";
            if (type == "video" && f.pictures++ == 0) {
                video = fields.at("index");
                f.picture = true;
                if (fields.count("r_frame_rate")) f.timeline.fps = rate_of(fields.at("r_frame_rate"));
            }
            if (type == "audio") {
                // A player plays the first sound stream marked default, else the first there is.
                const auto mark = fields.find("disposition:default");
                const bool marked = mark != fields.end() && mark->second == "1";
                if (audio.empty() || (marked && !audio_default)) {
                    audio = fields.at("index");
                    audio_default = marked;
                    f.played = f.sounds;
                }
                ++f.sounds;
                f.sound = true;
            }
        }
    }
    if (f.picture)
        for (const auto& [pts, length] : packets[video]) f.timeline.times.push_back(pts);
    std::sort(f.timeline.times.begin(), f.timeline.times.end());
    if (f.sound)
        for (const auto& [pts, length] : packets[audio]) f.sound_ends = std::max(f.sound_ends, pts + length);
    return f;
}

std::vector<std::string> timeline_faults(const PictureTimeline& whole, double narration) {
    std::vector<std::string> out;
    if (whole.times.empty() || whole.fps <= 0) return out;
    // The frames shown while the words play, the mux's last quarter second included: a hole among them is a
    // hole wherever it ends, so frames late in the tail hide none before them. What plays after the words is
    // no part of the film.
    PictureTimeline t = whole;
    if (narration > 0)
        t.times.erase(std::lower_bound(t.times.begin(), t.times.end(), narration), t.times.end());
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
    // Nor does it run on: the mux ends the film with the words, so a picture far past them is another one.
    if (narration > 0 && stops > narration + TAIL_S + TIME_SLACK)
        out.push_back(
            fmt::sprintf("video picture runs on to %.3f s, %.3f s past the narration's end at %.3f s "
                         "-> re-run the render",
                         stops, stops - narration, narration));
    return out;
}

std::vector<std::string> film_faults(const FilmStreams& f, double narration) {
    if (!f.why.empty())
        return {std::string(kv::episode_files::VIDEO) + " cannot be read as a film (" + f.why +
                ") -> re-run the render"};
    std::vector<std::string> out;
    if (f.pictures > 1)
        out.push_back(
            fmt::sprintf("%s has %d video streams - the film has one picture "
                         "-> re-run the render",
                         kv::episode_files::VIDEO, f.pictures));
    if (f.sounds > 1)
        out.push_back(
            fmt::sprintf("%s has %d sound streams - the film's one sound is the "
                         "narration -> re-run the render",
                         kv::episode_files::VIDEO, f.sounds));
    if (!f.picture)
        out.push_back(std::string(kv::episode_files::VIDEO) + " has NO video stream -> re-run the render");
    else if (f.timeline.times.empty())
        out.push_back(std::string(kv::episode_files::VIDEO) +
                      " has a video stream with NO frames -> re-run the render");
    else
        for (std::string& fault : timeline_faults(f.timeline, narration)) out.push_back(std::move(fault));
    // The film's own sound carries the words to their end, as the picture does, but for the mux's tail.
    if (!f.sound)
        out.push_back(std::string(kv::episode_files::VIDEO) + " has NO sound stream -> re-run the render");
    else if (narration > 0 && f.sound_ends < narration - TAIL_S - TIME_SLACK)
        out.push_back(
            fmt::sprintf("film sound stops at %.3f s, %.3f s before the narration ends at %.3f s "
                         "-> re-run the render",
                         f.sound_ends, narration - f.sound_ends, narration));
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
    return kv::proc::shell_word((ep_dir / "gapcloser").string());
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
        g.warns.push_back(std::string(kv::episode_files::VERIFY_REPORT) +
                          " missing/unreadable - did step 1 run?");
    else if (*review > 0)
        g.fails.push_back(fmt::sprintf("verify_report says %d chunk(s) NEED REVIEW (see %s)", *review,
                                       kv::episode_files::VERIFY_REPORT));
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
        g.fails.push_back(std::string(kv::episode_files::MASTER_WAV) + " MISSING");
    else if (mt(g.MASTER) < mt(g.RAW) - FRESH_SLACK)
        g.fails.push_back("master is OLDER than the raw audio -> STALE MASTER (re-run)");
    if (!kv::fs::exists(g.VIDEO))
        g.fails.push_back(std::string(kv::episode_files::VIDEO) + " MISSING");
    else if (mt(g.VIDEO) < mt(g.MASTER) - FRESH_SLACK)
        g.fails.push_back("video is OLDER than the master -> STALE VIDEO (re-run)");
}

std::string file_identity(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "";
    return fmt::format("{}:{}:{}:{}.{:09d}", st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec,
                       st.st_mtim.tv_nsec);
}

void check_video(Gate& g) {
    g.film_fps = 0;
    g.film_sound = -1;
    g.film_mark.reset();
    g.film_identity.clear();
    if (!kv::fs::exists(g.VIDEO)) {
        g.vinfo = "?";
        return;
    }
    // The verdict names the film it judged: marked before any of it is read, and seen unchanged at the end.
    g.film_identity = file_identity(g.VIDEO);
    g.film_mark = kvbase::film_mark::mark_of(g.VIDEO);
    try {
        // A file that is no film, or a film without a picture, fails here; the codec and the size are notes
        // on a picture that can be read.
        const FilmStreams streams = film_streams(g.FFPROBE, g.VIDEO);
        if (streams.why.empty() && streams.picture) g.film_fps = streams.timeline.fps;
        if (streams.why.empty() && streams.sound) g.film_sound = streams.played;
        const std::vector<std::string> faults =
            film_faults(streams, wav_dur(kv::fs::exists(g.MASTER) ? g.MASTER : g.RAW));
        if (!streams.why.empty() || !streams.picture) {
            g.fails.insert(g.fails.end(), faults.begin(), faults.end());
            g.vinfo = "?";
            return;
        }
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
        g.fails.insert(g.fails.end(), faults.begin(), faults.end());
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception& e) {
        g.warns.push_back(fmt::sprintf("ffprobe failed: %s", e.what()));
        g.vinfo = "?";
    }
}

}  // namespace releasecheck
