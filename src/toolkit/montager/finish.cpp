#include "toolkit/montager/finish.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <fmt/printf.h>

#include "common/fs.h"
#include "common/proc.h"
#include "common/text.h"
#include "toolkit/montager/internal.h"

namespace montager {
namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t FILM_FLOOR = 1000000;
constexpr int TAIL_CHARS = 400;
constexpr std::size_t FAILED_SHOWN = 20;

std::string tail_of(const std::string& err) {
    return kv::text::slice(kv::text::drop_invalid_utf8(err), -TAIL_CHARS);
}

std::pair<int, std::string> run_cmd(const Render& r, const std::vector<std::string>& cmd) {
    try {
        return r.run ? r.run(cmd) : run_shot(cmd);
    } catch (const kv::proc::StartError& e) {
        return {-1, e.what()};
    }
}

bool big_enough(const std::string& p) {
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    return !ec && size >= FILM_FLOOR;
}

// Temporaries of the mux that a killed run left beside the film.
void drop_old_temporaries(const fs::path& folder) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".episode_video.kvtmp-", 0) == 0 && name.size() > 4 &&
            name.substr(name.size() - 4) == ".mkv")
            fs::remove(e.path(), ec);
    }
}

// The retry pass; answers the shots still failing, ascending.
std::vector<std::size_t> retry_pass(Render& r, FinishInputs& in) {
    std::vector<std::size_t> fails = in.fails;
    std::sort(fails.begin(), fails.end());
    detail::say(fmt::sprintf("  %d shot(s) failed alongside the others - trying each again on its own",
                             fails.size()));
    const auto gpu_ok = [&r](const std::string& clip) {
        if (!r.gpu_on.load()) return false;
        const auto [w, h] = clip_dims(clip);
        return is_wide(w, h);
    };
    const PoolOf others = [&in](const std::string& tag, const std::string& clip) {
        return pool_of(tag, clip, in.cpool, in.tpool, in.anyclips, in.segs);
    };
    std::vector<std::size_t> still;
    for (std::size_t k : fails) {
        shot_begins();
        RetryResult res;
        {
            struct End {
                ~End() { shot_ends(); }
            } end;
            res = retry_shot(k, in.segs, seg_path(r, k), r.ffmpeg, r.vf, r.enc, gpu_ok, others, WIDTH, HEIGHT,
                             FPS, r.run);
        }
        if (res.ok) {
            detail::say(fmt::sprintf("    shot %d: recovered on %s", k, res.how));
            Segment& s = in.segs[k];
            const matchgrade::Grade g = _fit_of(s.clip);
            s.tier = g.tier;
            s.why = g.why;
            s.fields = std::max(s.fields, 6);
        } else {
            detail::say(fmt::sprintf("    shot %d: still failing - %s", k, res.how));
            still.push_back(k);
        }
    }
    if (still.empty()) {
        const auto [header, rows] = write_shot_list(in.segs, in.cues, in.named);
        if (!header.is_null()) {
            try {
                matchgrade::write_report(mod().REPORT, header, rows);
            } catch (const std::exception& e) {
                detail::say(std::string("  footage report not rewritten: ") + e.what());
            }
        }
    }
    return still;
}

}  // namespace

std::string concat_line(const std::string& file_name) {
    return "file '" + kv::text::replace(file_name, "'", "'\\''") + "'";
}

std::string concat_list(const CutList& segs, int fps,
                        const std::function<std::string(std::size_t)>& path_of) {
    // Each segment's length is its frames on the film's grid, given in whole microseconds (the concat
    // reader's clock) as the difference of the grid's own times, so segment k starts at frame n exactly.
    // Left to the container, a segment counts the frame before its first picture too and every join
    // leaves a hole of a frame.
    const std::vector<long long> frames = frame_grid(segs, fps);
    std::string list;
    long long at = 0;
    for (std::size_t k = 0; k < segs.size(); ++k) {
        const long long from = at * 1000000 / fps, to = (at + frames[k]) * 1000000 / fps;
        at += frames[k];
        const long long us = to - from;
        list += concat_line(fs::path(path_of(k)).filename().string()) + "\n" +
                fmt::sprintf("duration %d.%06d\n", us / 1000000, us % 1000000);
    }
    return list;
}

int finish(Render& r, FinishInputs& in) {
    Module& m = mod();
    std::vector<std::size_t> fails = in.fails;
    if (!fails.empty()) fails = retry_pass(r, in);
    if (!fails.empty()) {
        std::vector<std::string> shown;
        for (std::size_t i = 0; i < fails.size() && i < FAILED_SHOWN; ++i)
            shown.push_back(std::to_string(fails[i]));
        detail::say("FAILED segs: [" + kv::text::join(", ", shown) + "]");
        return 1;
    }
    film_done();

    // The list names the segments by file name: ffmpeg reads them from the list's own folder, so no
    // episode-folder path, with whatever quotes it holds, goes into it.
    const std::string list = concat_list(in.segs, FPS, [&r](std::size_t k) { return seg_path(r, k); });
    const std::string list_path = r.tmp + "/list.txt", video = r.tmp + "/video.mkv";
    kv::fs::atomic_write(list_path, list);
    const auto [jcode, jerr] =
        run_cmd(r, {r.ffmpeg, "-y", "-f", "concat", "-safe", "0", "-i", list_path, "-c", "copy", video});
    std::error_code ec;
    if (jcode != 0 || !fs::exists(video, ec)) {
        detail::say("ERROR: joining the shots failed: " + tail_of(jerr));
        return 1;
    }
    detail::say("Muxing narration + montage ...");
    // The mux writes beside the film and takes its place only when whole: a failed mux leaves the last
    // film as it was, never a partial one that reads as new.
    drop_old_temporaries(m.OUTPUT);
    const std::string tmp_film = m.OUTPUT + "/" + fmt::sprintf(".episode_video.kvtmp-%d.mkv", ::getpid());
    const auto [mcode, merr] =
        run_cmd(r, {r.ffmpeg, "-y", "-i", video, "-i", m.AUDIO, "-map", "0:v:0", "-map", "1:a:0", "-c:v",
                    "copy", "-c:a", "flac", "-shortest", tmp_film});
    if (mcode != 0 || !fs::exists(tmp_film, ec) || !big_enough(tmp_film)) {
        fs::remove(tmp_film, ec);
        detail::say("ERROR: the final mux did not produce " + m.FINAL);
        detail::say(tail_of(merr));
        return 1;
    }
    fs::rename(tmp_film, m.FINAL, ec);
    if (ec) {
        fs::remove(tmp_film, ec);
        detail::say("ERROR: the final mux did not produce " + m.FINAL);
        detail::say(ec.message());
        return 1;
    }
    fs::remove_all(r.tmp, ec);
    detail::say("\nDONE -> " + m.FINAL);
    return 0;
}

}  // namespace montager
