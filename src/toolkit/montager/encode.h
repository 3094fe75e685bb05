#pragma once
// Every shot of the cut list encoded into a segment file of its own, six at a time: the card's route for a
// 16:9 clip while it works, the CPU route otherwise and after a card failure.

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "toolkit/montager/montager.h"

namespace montager {

inline constexpr int ENC_WORKERS = 6;

// What every shot's command needs, and the values the encoder threads share.
struct Render {
    std::string ffmpeg, enc, vf, tmp;
    bool gpu_scale = false;
    std::atomic<int> gpu_used{0}, gpu_fell{0};
    std::atomic<bool> gpu_on{false};
    ShotRun run;  // none: the toolkit's ffmpeg runner
};

// TMP/seg_%04d.mkv
std::string seg_path(const Render& r, std::size_t k);

struct ShotResult {
    std::size_t k = 0;
    int code = 0;
    std::string err;  // the last run's error output, raw bytes
};
// One shot on a worker thread (the card's route first where it may, then the CPU route).
ShotResult _run_seg(Render& r, std::size_t k, const std::string& clip, double off, double length);
// The job of one worker: the pause point, the shot, the end of the shot in every case.
ShotResult _seg_in_turn(Render& r, std::size_t k, const std::string& clip, double off, double length);
// Encodes every shot, printing its lines; answers the failed shots in the order they finished. A shot whose
// encoder could not be started ends the stage, once the queued shots ran, with toolkit::cleanup::Stop.
std::vector<std::size_t> encode_shots(Render& r, const CutList& segs);

}  // namespace montager
