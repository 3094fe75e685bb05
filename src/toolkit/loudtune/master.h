#pragma once
// loudtune: masters the episode's joined narration output/episode_final.wav into
// output/episode_final_master.wav - denoised, shaped in tone and dynamics, brought to -18 LUFS with a
// -2 dBTP ceiling, stored as 48000 Hz 2-channel 16-bit PCM. ffmpeg does the signal work in three runs
// (denoise, measure, render); every run is judged by what it made, not by its exit status, and a stage runs
// up to TRIES times. A master that is already current is left alone. Every line goes to standard output.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/wavcheck.h"

namespace loudtune {

inline constexpr double TARGET_LUFS = -18.0;
inline constexpr double TRUE_PEAK = -2.0;
inline constexpr double LRA = 11.0;
inline constexpr int OUT_RATE = 48000;
inline constexpr int OUT_CH = 2;
inline constexpr double SPEED = kv::wavcheck::MASTER_SPEED;
inline constexpr int TRIES = 3;

// The keys of loudnorm's report that the measured render takes, in the filter's order.
inline constexpr std::string_view MEASURED_KEYS[] = {"input_i", "input_tp", "input_lra", "input_thresh",
                                                     "target_offset"};

struct Paths {
    std::filesystem::path EP_DIR, OUTPUT;
    std::filesystem::path SRC;  // the narration; only read
    std::filesystem::path OUT;  // the master; written only by the render run
    std::filesystem::path TMP;  // the denoised narration between the runs; removed before the end
};
Paths paths(const std::filesystem::path& ep_dir);

// The filter chains, as ffmpeg's -af takes them.
std::string _tempo();
std::string CLEAN();
std::string SHAPE();
std::string ln();
// The measured, linear second pass; nothing when the report lacks a key or holds a value that is not a
// finite number, as text or as a number (then the single pass is the honest choice).
std::optional<std::string> ln2(const kv::json::Json& meas);

// The first report span of ffmpeg's standard error: a "{" whose next brace is a "}", with the bytes input_i
// between them.
std::optional<std::string_view> measure_span(std::string_view stderr_bytes);
// That span decoded (bad bytes dropped) and parsed as a JSON object; nothing on any failure.
std::optional<kv::json::Json> measurement(std::string_view stderr_bytes);

// An exit status as people read it: "exit code N", or a Windows exception status in hex with its name.
std::string _status(long long code);
// What the lines say of a run's status here: a signal's end by its number and name, else _status.
std::string status_text(int code);
// The last `lines` lines of ffmpeg's standard error that are not progress counters, each after four blanks,
// joined by line feeds.
std::string _tail(std::string_view stderr_bytes, std::size_t lines = 12);

// One finished ffmpeg run.
struct Finished {
    int code = 0;
    std::string out;
    std::string err;
};
using Usable = std::function<bool(const Finished&)>;
// Runs `args` up to TRIES times; the first run that `usable` passes, or nothing. Throws
// kv::proc::StartError when ffmpeg cannot be started (no retry).
std::optional<Finished> run_ffmpeg(const std::vector<std::string>& args, std::string_view label,
                                   const Usable& usable);

std::vector<std::string> denoise_args(const std::string& ffmpeg, const Paths& p);
std::vector<std::string> measure_args(const std::string& ffmpeg, const Paths& p);
std::vector<std::string> render_args(const std::string& ffmpeg, const Paths& p, const std::string& af);

// The skip test: `out` is not older than `src` and is a whole WAV of the expected length. The render step
// asks the same wholeness and length (common/wavcheck.h), so that a master only loudtune would master again
// is never taken as current.
bool master_current(const std::filesystem::path& src, const std::filesystem::path& out);

// One run of the program with ffmpeg found: its exit status.
int main_run(const Paths& p, const std::string& ffmpeg);
// The whole program: the episode folder from the program's own place, ffmpeg from the settings lookup
// (whose stop comes before any other line), then main_run.
int loudtune_main();

}  // namespace loudtune
