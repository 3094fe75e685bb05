#pragma once
// hushsubs: the silence map of the episode's narration, for the buyer. ffmpeg's silence detector finds every
// stretch under -50 dB of at least the minimum gap; each gap becomes a subtitle cue lying exactly on it
// (output/episode_silences.srt), naming the chunk take it falls in and how far into it, and a row of a
// report, longest first (output/episode_silences.txt). Opened beside the audio in a subtitle editor, the cues
// show every hole on the waveform.

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hushsubs {

namespace fs = std::filesystem;

inline constexpr int NOISE_DB = -50;
inline constexpr double PAD_NORMAL = 0.5;
inline constexpr double LONG = 1.2;
inline constexpr double SEVERE = 2.5;
// The severe rows the console names at most.
inline constexpr std::size_t WORST_SHOWN = 8;

struct Paths {
    fs::path EP_DIR, OUTPUT, RAW, MASTER, SRT, TXT;
};
Paths paths(const fs::path& ep_dir);

// The command line: "raw"/"--raw" in any case asks for the joined narration; a number (what a float reads,
// infinities and not-a-number aside) is the minimum gap, a later one replacing an earlier; anything else is
// ignored.
struct Args {
    double thr = PAD_NORMAL + 0.18;
    bool raw = false;
};
Args read_args(const std::vector<std::string>& args);

// The narration to scan: RAW when raw is wanted, else MASTER when it exists, else RAW.
fs::path source_of(const Paths& p, bool raw);

// Chunk number and its start in seconds, in chunk order, from 01 up to the first missing take.
using Starts = std::vector<std::pair<int, double>>;
struct ChunkIndex {
    Starts starts;
    double total = 0.0;
};
// Throws std::runtime_error for a take that is no WAV.
ChunkIndex chunk_index(const fs::path& output);

// (chunk, seconds into it) of a time on the chunk timeline; (0, 0.0) before the first start or with none.
std::pair<int, double> locate(const Starts& starts, double t);

// A time as subtitles write it: "HH:MM:SS,mmm" (milliseconds rounded half to even; a negative time is 0).
std::string ts(double sec);

struct Gap {
    double start = 0.0;
    double length = 0.0;
};
// The detector's gaps in its error stream: starts and lengths paired by index, a start without a length
// dropped. Throws std::runtime_error for a captured number that does not read.
std::vector<Gap> gaps_of(std::string_view stderr_bytes);

struct Row {
    double st = 0.0, d = 0.0;
    int ch = 0;
    double into = 0.0;
    std::string mark;
};
std::string mark_of(double d);
std::vector<Row> rows_of(const std::vector<Gap>& gaps, const Starts& starts, double scale);

std::vector<std::string> detect_args(const std::string& ffmpeg, const fs::path& source, double thr);

// The two files' texts and the console summary, lines ended by "\n".
std::string srt_text(const std::vector<Row>& rows);
std::string txt_text(const std::string& source_name, double thr, const std::vector<Row>& rows);
std::string summary_text(const Paths& p, const std::string& source_name, double thr, const std::vector<Row>& rows);

// The run in the episode folder of the program: its exit status.
int hushsubs_main(const std::vector<std::string>& args);

}  // namespace hushsubs
