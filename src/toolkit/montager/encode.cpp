/*
 * Encodes each shot of a cut list into its own segment file and returns the indexes of those that
 * failed. encode_shots sizes a pool of threads by cores and memory; each thread takes the next
 * index, waits until memory has room, passes the card gate and runs the encoder, on the card's
 * route first where the clip allows it. Results go through a queue to the calling thread, which
 * prints progress and sorts out failures. One lock guards the next index and the queue, another
 * the count of running shots; neither is held while an encoder runs.
 */
#include "toolkit/montager/encode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <unistd.h>

#include <fmt/printf.h>

#include "common/clock.h"
#include "common/proc.h"
#include "common/text.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/montager/internal.h"

namespace montager {
namespace fs = std::filesystem;

namespace {

constexpr int REASON_LINE = 160;

// The last line of a card failure's error output, for its one line.
std::string card_reason(const std::string& err) {
    const auto lines = kv::text::splitlines(kv::text::strip(kv::text::drop_invalid_utf8(err)));
    if (lines.empty() || lines.back().empty()) return "no message";
    return kv::text::slice(lines.back(), 0, REASON_LINE);
}

// A runner set on the render takes the place of run_shot on both routes.
std::pair<int, std::string> run_cmd(const Render& r, const std::vector<std::string>& cmd) {
    return r.run ? r.run(cmd) : run_shot(cmd);
}

// One encoder's peak memory for a film of this frame, in MB.
double encoder_mb(int width, int height) {
    // Memory is taken to grow with the pixels: 1920x1080 needs a quarter of ENCODER_MB_4K. The
    // floor of one pixel keeps the result above zero for the division in encoder_workers.
    const double pixels = static_cast<double>(width) * height, full = 3840.0 * 2160.0;
    return ENCODER_MB_4K * std::max(pixels, 1.0) / full;
}

// The resident memory of this process's descendants (the encoders and whatever they started), in MB.
double descendants_mb() {
    // One pass over the process table notes parents and sizes, then a walk from this process adds
    // up its children, their children and so on. This process's own memory is not in the sum.
    std::map<long, std::vector<long>> children;
    std::map<long, double> rss;
    const double page_mb = static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    kv::proc::each_process([&](pid_t pid) {
        kv::proc::Stat st;
        // A process can end between being listed and being read; it is passed over.
        if (!kv::proc::read_stat(pid, st)) return;
        children[static_cast<long>(st.ppid)].push_back(static_cast<long>(pid));
        rss[static_cast<long>(pid)] = static_cast<double>(st.rss_pages) * page_mb;
    });
    double held = 0;
    std::vector<long> todo = {static_cast<long>(::getpid())};
    while (!todo.empty()) {
        const long p = todo.back();
        todo.pop_back();
        const auto it = children.find(p);
        if (it == children.end()) continue;
        for (long c : it->second) {
            held += rss[c];
            todo.push_back(c);
        }
    }
    return held;
}

}  // namespace

Workers encoder_workers(int width, int height, unsigned cores, std::optional<double> mem_mb) {
    Workers w;
    // An unknown core count arrives as 0 and still gives one worker; 16 cores give 8.
    const int by_cores = std::max(1, static_cast<int>(cores / 2));
    int by_memory = ENC_WORKERS;
    if (mem_mb) {
        const double need = encoder_mb(width, height);
        // With 10000 MB free and 3000 MB needed each, this gives 3. The clamp works on the double,
        // before the cast, so a huge figure cannot overflow the int, and short memory still leaves
        // one worker.
        by_memory = static_cast<int>(
            std::clamp(std::floor(std::max(0.0, *mem_mb) / need), 1.0, static_cast<double>(ENC_WORKERS)));
    }
    // The tighter limit sets the count and the reason shown; on a tie memory is named. If neither
    // is below ENC_WORKERS, the defaults of Workers stand.
    if (by_memory < ENC_WORKERS && by_memory <= by_cores) {
        w.count = by_memory;
        w.why = fmt::sprintf(" (memory for %d)", by_memory);
    } else if (by_cores < ENC_WORKERS) {
        w.count = by_cores;
        w.why = fmt::sprintf(cores == 1 ? " (%d core)" : " (%d cores)", cores);
    }
    return w;
}

std::optional<double> mem_available_mb() {
    // A finite number in the variable wins over the machine's own figure; other text falls through
    // to /proc/meminfo.
    if (const char* v = std::getenv(MEM_ENV))
        if (const auto n = kv::text::parse_float(kv::text::strip(v)); n && std::isfinite(*n)) return *n;
    std::ifstream in("/proc/meminfo");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("MemAvailable:", 0) != 0) continue;
        const auto parts = kv::text::split(line);
        if (parts.size() >= 2)
            if (const auto kb = kv::text::parse_int(parts[1])) return static_cast<double>(*kb) / 1024.0;
    }
    // No figure means no limit by memory: encoder_workers and encoder_fits both let the shots run.
    return std::nullopt;
}

Memory memory_now() {
    return {mem_available_mb(), descendants_mb()};
}

bool encoder_fits(const Memory& m, int running, int width, int height) {
    if (running <= 0 || !m.available_mb) return true;
    // The free figure already lacks what the running encoders hold, so that is added back and the
    // whole set is counted at its peak. With two running that hold 3000 MB, 2500 MB free and 1800
    // MB each, 5400 fits in 5500. Counting just the newcomer would forget that the others may
    // still grow.
    return static_cast<double>(running + 1) * encoder_mb(width, height) <= *m.available_mb + m.held_mb;
}

std::string seg_path(const Render& r, std::size_t k) {
    return r.tmp + "/" + fmt::sprintf("seg_%04d.mkv", k);
}

ShotResult _run_seg(Render& r, std::size_t k, const std::string& clip, double off, double length,
                    std::optional<long long> frames) {
    const std::string seg = seg_path(r, k);
    bool gpu = false;
    // The clip's size is looked up just while the card's route is on, as nothing else here needs
    // it.
    if (r.gpu_on.load()) {
        const auto [w, h] = clip_dims(clip);
        gpu = is_wide(w, h);
    }
    auto cmd = shot_cmd(r.ffmpeg, clip, off, length, gpu, r.vf, r.enc, WIDTH, HEIGHT, FPS, frames);
    cmd.push_back(seg);
    auto [code, err] = run_cmd(r, cmd);
    if (code != 0 && gpu) {
        // Shots run on several threads, so the counters are atomic. The failures printed are 1, 2,
        // 3, 50, 100 and so on.
        const int fell = ++r.gpu_fell;
        if (fell <= 3 || fell % 50 == 0)
            detail::say(fmt::sprintf("    card's route failed on shot %d: %s", k, card_reason(err)));
        // Three failures without one success turn the route off for later shots; a single success
        // before that keeps it on. exchange gives true to one thread alone, so the line is printed
        // once.
        if (fell >= 3 && r.gpu_used.load() == 0 && r.gpu_on.exchange(false))
            detail::say("    the card's route is off for this run - every shot takes the CPU route");
        // The same shot goes again to the same segment path, and this second result is the one
        // reported.
        cmd = shot_cmd(r.ffmpeg, clip, off, length, false, r.vf, r.enc, WIDTH, HEIGHT, FPS, frames);
        cmd.push_back(seg);
        std::tie(code, err) = run_cmd(r, cmd);
    } else if (code == 0 && gpu) {
        ++r.gpu_used;
    }
    return {k, code, std::move(err)};
}

ShotResult _seg_in_turn(Render& r, std::size_t k, const std::string& clip, double off, double length,
                        std::optional<long long> frames) {
    // Called before End exists: if it throws, the shot was not counted and must not be counted
    // out. Afterwards End calls shot_ends even when _run_seg throws; a shot left in the count
    // would keep _film_leaves waiting for good.
    shot_begins();
    struct End {
        ~End() { shot_ends(); }
    } end;
    return _run_seg(r, k, clip, off, length, frames);
}

std::vector<std::size_t> encode_shots(Render& r, const CutList& segs) {
    const std::size_t n = segs.size();
    // Memory is read now, not when the program loaded: another render may have started or ended since.
    const Workers workers_of = encoder_workers(
        WIDTH, HEIGHT, r.cores ? r.cores : std::thread::hardware_concurrency(), mem_available_mb());
    detail::say(
        fmt::sprintf("  encoding %d shots, %d at a time%s%s ...", n, workers_of.count, workers_of.why,
                     r.gpu_scale ? " - decoded and scaled on the card where the source is 16:9" : ""));
    // Worked out for the whole list before any thread starts; the workers then just read it.
    const std::vector<long long> frames = frame_grid(segs, FPS);
    struct Done {
        ShotResult result;
        std::exception_ptr error;
    };
    std::mutex lock;
    std::condition_variable ready;
    std::deque<Done> done;
    std::size_t next = 0;

    // The memory is read again before every shot starts: the header's count is the most that run at once,
    // and while the machine's memory shrinks fewer do, so the render slows instead of the kernel killing
    // encoders. One shot looks at a time, or two would count the same free memory.
    std::mutex room_lock;
    std::condition_variable room_changed;
    int running = 0, said_at = workers_of.count;
    bool looking = false;
    const auto poll = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::max(0.001, r.memory_poll_s)));
    const auto take_room = [&] {
        std::unique_lock hold(room_lock);
        room_changed.wait(hold, [&] { return !looking; });
        looking = true;
        // With nothing running the shot goes ahead unasked, so short memory can slow the film but
        // not halt it.
        while (running > 0) {
            // Reading memory walks the process table, so the lock is let go meanwhile and finished
            // shots can call give_room. The running count is read again after relocking.
            hold.unlock();
            const Memory m = r.memory ? r.memory() : memory_now();
            hold.lock();
            if (encoder_fits(m, running, WIDTH, HEIGHT)) break;
            // Said only at a new low: after a wait at three running, another at three is silent
            // and one at two is said.
            if (running < said_at) {
                said_at = running;
                detail::say(fmt::sprintf(
                    "  memory is short (%.0f MB available) - %d shot(s) at a time until it frees",
                    m.available_mb.value_or(0), running));
            }
            // Wakes when a shot ends, or after the poll time, because memory freed by other
            // programs sends no signal.
            room_changed.wait_for(hold, poll);
        }
        // Both change under one hold of the lock, so the next thread to look already counts this
        // shot.
        looking = false;
        ++running;
        room_changed.notify_all();
    };
    const auto give_room = [&] {
        {
            std::lock_guard hold(room_lock);
            --running;
        }
        room_changed.notify_all();
    };

    const auto work = [&] {
        for (;;) {
            std::size_t k;
            {
                std::lock_guard hold(lock);
                if (next >= n) return;
                k = next++;
            }
            Done d;
            // Set beforehand, so a shot that ends in an exception still carries its number.
            d.result.k = k;
            take_room();
            try {
                d.result = _seg_in_turn(r, k, segs[k].clip, segs[k].offset, segs[k].length, frames[k]);
            } catch (...) {
                // An exception that left the thread would end the whole program; it travels to the
                // calling thread with the result instead.
                d.error = std::current_exception();
            }
            give_room();
            std::lock_guard hold(lock);
            done.push_back(std::move(d));
            ready.notify_one();
        }
    };
    std::vector<std::thread> workers;
    // No more threads than shots; an empty list starts none and the loop below is skipped.
    for (int i = 0; i < workers_of.count && static_cast<std::size_t>(i) < n; ++i) workers.emplace_back(work);

    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    auto last_done = began;
    const auto every = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(std::max(0.001, r.progress_every_s)));
    // The time left from the pace so far: the shots still to come at the mean time a shot took the pool,
    // less what has passed since the last one finished.
    // A failed shot is not counted as encoded: it is said as failed, and tried again at the end.
    std::size_t encoded = 0;
    const auto progress = [&](std::size_t finished) {
        std::string tail;
        if (finished == n) {
            detail::say(fmt::sprintf("  shot %d of %d encoded", encoded, n));
            return;
        }
        if (finished == 0) {
            tail = "timing the first shots";
        } else {
            // This is the pool's wall time per shot, so parallel work is already in it. With 10 of
            // 50 finished after 60 s it is 6 s; 40 to come make 240 s, and 15 s since the last one
            // leaves 225 s.
            const double per =
                std::chrono::duration<double>(last_done - began).count() / static_cast<double>(finished);
            const double since = std::chrono::duration<double>(Clock::now() - last_done).count();
            tail = kv::clock::time_left(std::max(0.0, per * static_cast<double>(n - finished) - since));
        }
        detail::say(fmt::sprintf("  shot %d of %d encoded - %s", encoded, n, tail));
    };

    std::vector<std::size_t> fails;
    std::optional<std::pair<std::size_t, std::string>> no_start;
    for (std::size_t finished = 0; finished < n;) {
        Done d;
        {
            std::unique_lock hold(lock);
            auto next_line = Clock::now() + every;
            while (done.empty()) {
                // The queue is looked at again after a timeout, since a result may have come in at
                // that moment. An early wake-up keeps the same deadline, so lines are not delayed.
                if (ready.wait_until(hold, next_line) == std::cv_status::timeout && done.empty()) {
                    // Printing happens without the lock, so workers can hand in results meanwhile.
                    hold.unlock();
                    progress(finished);
                    ++r.beats;
                    hold.lock();
                    next_line = Clock::now() + every;
                }
            }
            d = std::move(done.front());
            done.pop_front();
        }
        ++finished;
        last_done = Clock::now();
        if (d.error) {
            try {
                std::rethrow_exception(d.error);
            } catch (const std::exception& e) {
                // The first such error is kept and the loop goes on, so the remaining shots are
                // still encoded and collected before the stop below.
                if (!no_start) no_start.emplace(d.result.k, e.what());
            }
        } else if (d.result.code != 0) {
            if (d.result.code < 0)
                detail::say(
                    fmt::sprintf("shot %d: %s", d.result.k, shot_failure(d.result.code, d.result.err)));
            else
                detail::say(fmt::sprintf("seg %d fail: %s", d.result.k, ffmpeg_reason(d.result.err)));
            detail::say(fmt::sprintf("  shot %d failed - it is tried again at the end", d.result.k));
            // In order of finishing, which need not be the order of the cut.
            fails.push_back(d.result.k);
        } else {
            ++encoded;
        }
        progress(finished);
        if (finished % 25 == 0 || finished == n) detail::say(fmt::sprintf("  %d/%d", encoded, n));
    }
    // The threads must be joined before the throw below: destroying a running std::thread ends the
    // program.
    for (auto& t : workers) t.join();
    if (r.gpu_scale)
        detail::say(fmt::sprintf("  shots on the card's route: %d of %d (%d fell back to the CPU route)",
                                 r.gpu_used.load(), n, r.gpu_fell.load()));
    if (no_start)
        throw toolkit::cleanup::Stop(
            fmt::sprintf("the encoder could not be started for shot %d", no_start->first), no_start->second,
            fmt::sprintf("check that ffmpeg (%s) exists and can be run, then run the render "
                         "step again",
                         r.ffmpeg));
    return fails;
}

}  // namespace montager
