#include "toolkit/montager/encode.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/printf.h>

#include "common/text.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/montager/internal.h"

namespace montager {

namespace {

constexpr int REASON_LINE = 160;

// The last line of a card failure's error output, for its one line.
std::string card_reason(const std::string& err) {
    const auto lines = kv::text::splitlines(kv::text::strip(kv::text::drop_invalid_utf8(err)));
    if (lines.empty() || lines.back().empty()) return "no message";
    return kv::text::slice(lines.back(), 0, REASON_LINE);
}

std::pair<int, std::string> run_cmd(const Render& r, const std::vector<std::string>& cmd) {
    return r.run ? r.run(cmd) : run_shot(cmd);
}

}  // namespace

std::string seg_path(const Render& r, std::size_t k) { return r.tmp + "/" + fmt::sprintf("seg_%04d.mkv", k); }

ShotResult _run_seg(Render& r, std::size_t k, const std::string& clip, double off, double length) {
    const std::string seg = seg_path(r, k);
    bool gpu = false;
    if (r.gpu_on.load()) {
        const auto [w, h] = clip_dims(clip);
        gpu = is_wide(w, h);
    }
    auto cmd = shot_cmd(r.ffmpeg, clip, off, length, gpu, r.vf, r.enc, WIDTH, HEIGHT, FPS);
    cmd.push_back(seg);
    auto [code, err] = run_cmd(r, cmd);
    if (code != 0 && gpu) {
        const int fell = ++r.gpu_fell;
        if (fell <= 3 || fell % 50 == 0)
            detail::say(fmt::sprintf("    card's route failed on shot %d: %s", k, card_reason(err)));
        if (fell >= 3 && r.gpu_used.load() == 0 && r.gpu_on.exchange(false))
            detail::say("    the card's route is off for this run - every shot takes the CPU route");
        cmd = shot_cmd(r.ffmpeg, clip, off, length, false, r.vf, r.enc, WIDTH, HEIGHT, FPS);
        cmd.push_back(seg);
        std::tie(code, err) = run_cmd(r, cmd);
    } else if (code == 0 && gpu) {
        ++r.gpu_used;
    }
    return {k, code, std::move(err)};
}

ShotResult _seg_in_turn(Render& r, std::size_t k, const std::string& clip, double off, double length) {
    shot_begins();
    struct End {
        ~End() { shot_ends(); }
    } end;
    return _run_seg(r, k, clip, off, length);
}

std::vector<std::size_t> encode_shots(Render& r, const CutList& segs) {
    const std::size_t n = segs.size();
    detail::say(fmt::sprintf("  encoding %d shots, %d at a time%s ...", n, ENC_WORKERS,
                             r.gpu_scale ? " - decoded and scaled on the card where the source is 16:9" : ""));
    struct Done {
        ShotResult result;
        std::exception_ptr error;
    };
    std::mutex lock;
    std::condition_variable ready;
    std::deque<Done> done;
    std::size_t next = 0;
    const auto work = [&] {
        for (;;) {
            std::size_t k;
            {
                std::lock_guard hold(lock);
                if (next >= n) return;
                k = next++;
            }
            Done d;
            d.result.k = k;
            try {
                d.result = _seg_in_turn(r, k, segs[k].clip, segs[k].offset, segs[k].length);
            } catch (...) {
                d.error = std::current_exception();
            }
            std::lock_guard hold(lock);
            done.push_back(std::move(d));
            ready.notify_one();
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < ENC_WORKERS && static_cast<std::size_t>(i) < n; ++i) workers.emplace_back(work);

    std::vector<std::size_t> fails;
    std::optional<std::pair<std::size_t, std::string>> no_start;
    for (std::size_t finished = 0; finished < n;) {
        Done d;
        {
            std::unique_lock hold(lock);
            ready.wait(hold, [&] { return !done.empty(); });
            d = std::move(done.front());
            done.pop_front();
        }
        ++finished;
        if (d.error) {
            try {
                std::rethrow_exception(d.error);
            } catch (const std::exception& e) {
                if (!no_start) no_start.emplace(d.result.k, e.what());
            }
        } else if (d.result.code != 0) {
            detail::say(fmt::sprintf("seg %d fail: %s", d.result.k, ffmpeg_reason(d.result.err)));
            fails.push_back(d.result.k);
        }
        if (finished % 25 == 0 || finished == n) detail::say(fmt::sprintf("  %d/%d", finished, n));
    }
    for (auto& t : workers) t.join();
    if (r.gpu_scale)
        detail::say(fmt::sprintf("  shots on the card's route: %d of %d (%d fell back to the CPU route)",
                                 r.gpu_used.load(), n, r.gpu_fell.load()));
    if (no_start)
        throw toolkit::cleanup::Stop(fmt::sprintf("the encoder could not be started for shot %d", no_start->first),
                                     no_start->second,
                                     fmt::sprintf("check that ffmpeg (%s) exists and can be run, then run the render "
                                                  "step again",
                                                  r.ffmpeg));
    return fails;
}

}  // namespace montager
