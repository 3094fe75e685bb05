#pragma once
// Every shot of the cut list encoded into a segment file of its own, up to six at a time as the machine's
// cores and memory allow, each exactly its frames on the film's frame grid: the card's route for a 16:9 clip
// while it works, the CPU route otherwise and after a card failure.

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/montager/montager.h"

namespace montager {

// The most shots encoded at once.
inline constexpr int ENC_WORKERS = 6;
// Host memory one encoder of a 3840x2160 film takes at its peak, in MB: libx264 (veryfast, crf 23, its own
// threads) on a 15-core machine peaked at 2.4 GB from a 1080p clip and at 2.7 GB from a 4K one; the larger
// figure stands for every encoder. Other frame sizes scale by their pixels.
inline constexpr double ENCODER_MB_4K = 2700;
// Stands in for the kernel's MemAvailable (MB), so that a test can choose the machine's memory.
inline constexpr const char* MEM_ENV = "KV_MEM_AVAILABLE_MB";
// While shots run, the progress line comes at least this often (seconds).
inline constexpr double PROGRESS_EVERY_S = 5.0;

// How many shots run at once, and why no more: the least of ENC_WORKERS, half the processor's cores (at
// least 1) and the encoders of a `width` x `height` film that the available memory holds (at least 1; no
// limit when it is unknown). `why` is "" at ENC_WORKERS, else " (memory for N)" or " (N cores)".
struct Workers {
    int count = ENC_WORKERS;
    std::string why;
};
Workers encoder_workers(int width, int height, unsigned cores, std::optional<double> mem_mb);
// MEM_ENV when set to a number, else MemAvailable of /proc/meminfo; none when neither reads.
std::optional<double> mem_available_mb();

// The memory at a shot's start: what the kernel has available, and what the encoders already running
// hold (the resident memory of this process's descendants), in MB.
struct Memory {
    std::optional<double> available_mb;
    double held_mb = 0;
};
Memory memory_now();
// Whether one more encoder fits beside `running` ones: the memory all of them take at their peak within
// what is available now and what the running ones already hold. Unknown memory always fits, and so
// does the first encoder.
bool encoder_fits(const Memory& m, int running, int width, int height);

// What every shot's command needs, and the values the encoder threads share.
struct Render {
    std::string ffmpeg, enc, vf, tmp;
    bool gpu_scale = false;
    std::atomic<int> gpu_used{0}, gpu_fell{0};
    std::atomic<bool> gpu_on{false};
    ShotRun run;         // none: the toolkit's ffmpeg runner
    unsigned cores = 0;  // 0: the machine's
    double progress_every_s = PROGRESS_EVERY_S;
    std::atomic<int> beats{0};       // progress lines printed while no shot finished
    std::function<Memory()> memory;  // none: memory_now()
    double memory_poll_s = 1.0;      // how often a shot held back for memory looks again
};

// TMP/seg_%04d.mkv
std::string seg_path(const Render& r, std::size_t k);

struct ShotResult {
    std::size_t k = 0;
    int code = 0;
    std::string err;  // the last run's error output, raw bytes
};
// One shot on a worker thread (the card's route first where it may, then the CPU route).
ShotResult _run_seg(Render& r, std::size_t k, const std::string& clip, double off, double length,
                    std::optional<long long> frames = std::nullopt);
// The job of one worker: the pause point, the shot, the end of the shot in every case.
ShotResult _seg_in_turn(Render& r, std::size_t k, const std::string& clip, double off, double length,
                        std::optional<long long> frames = std::nullopt);
// Encodes every shot, printing its lines (a progress line at each finished shot and at least every
// progress_every_s while shots run); answers the failed shots in the order they finished. A shot whose
// encoder could not be started ends the stage, once the queued shots ran, with toolkit::cleanup::Stop.
std::vector<std::size_t> encode_shots(Render& r, const CutList& segs);

}  // namespace montager
