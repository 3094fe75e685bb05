#pragma once
// The final QA gate of a finished film: the render step's last sub-step. One run, top to bottom, judges the
// film by eight checks in a fixed order into two lists (failures and notes), cuts spot-listen MP3s of the
// master for a phone, prints the verdict block and writes output/qa_verdict.txt, whose first line PASS or
// FAIL decides whether the episode is finished, for the film its last line names. Every check runs whatever
// the earlier ones found.

#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/json.h"
#include "kvbase/film_mark.h"

namespace releasecheck {

namespace fs = std::filesystem;
using Json = kv::json::Json;

// Defaults of the grading values when the grader is not loaded.
inline constexpr long long DEFAULT_FIT_GATE = 90;
inline constexpr bool DEFAULT_FIT_ARMED = false;
inline constexpr long long DEFAULT_UNMEASURED_WARN = 10;
// The spot-listen clips: eight spread chunks, each its first seconds on the master's clock.
inline constexpr int SPREAD_PICKS = 8;
inline constexpr int CLIP_SECONDS = 8;

// Everything the checks share for one run.
struct Gate {
    // Paths, fixed at start.
    fs::path EP_DIR, OUTPUT, RAW, MASTER, VIDEO, REPORT, SPOT, FOOTAGE_REPORT, SHOT_LIST, VERDICT, REGISTRY;
    // Settings.
    std::string FFMPEG, FFPROBE;
    // Siblings (linked in; KV_TOOLKIT_WITHOUT may leave them out).
    bool stampvars = true;
    bool matchgrade = true;
    // Grading values.
    long long FIT_GATE = DEFAULT_FIT_GATE;
    bool FIT_ARMED = DEFAULT_FIT_ARMED;
    long long UNMEASURED_WARN = DEFAULT_UNMEASURED_WARN;

    std::vector<std::string> fails;
    std::vector<std::string> warns;

    std::string vinfo = "?";
    // The film as check 4 read it, for the checks of its content: its frame rate, the sound a player plays
    // first among its sound streams (-1: none to compare), the mark of the file judged (in the verdict) and
    // the file's identity when it was marked, to see it was not changed while the gate read it.
    double film_fps = 0;
    int film_sound = -1;
    std::optional<kvbase::film_mark::FilmMark> film_mark;
    std::string film_identity;
    std::string fit_word;
    Json _header = Json::object();
    Json _REG = Json::object();

    // The chunk timeline.
    std::map<int, double> starts;
    double scale = 1.0;
    int n = 0;
    double mlen = 0.0;

    int nclips = 0;
    std::set<int> picks;
    std::vector<std::string> verdict_lines;
    std::string ok_line;
    std::string versions;

    // The wait for the silence map, in seconds (HUSHSUBS_LIMIT; tests shorten it).
    double hushsubs_limit = 900.0;
    // The console.
    std::ostream* out = nullptr;
};

// The paths of an episode folder, with the defaults above.
Gate paths_for(const fs::path& ep_dir);

// Start-up: the paths, the siblings, FFMPEG then FFPROBE (a setting named nowhere stops the program with
// the three-line message and status 1), the grading values, the empty lists.
Gate start(const fs::path& ep_dir);

// A WAV's length in seconds, frames over rate; 0.0 on any failure. Never throws.
double wav_dur(const fs::path& path) noexcept;

// The chunk timeline (between checks 4 and 5).
void chunk_timeline(Gate& g);

// The chunks the spread picks for `n` consecutive takes: 1 + round(k (n - 1) / 7) for k = 0..7.
std::set<int> spread_picks(int n);
// The spot-listen clips (after check 8), only when the master exists.
void spot_clips(Gate& g);
// The versions line of the verdict file.
std::string versions_line(const Json& header, bool armed);
// The verdict block on the console, then the verdict file.
void verdict(Gate& g);

// Checks 5 to 7 in their one guarded block (between the registry read and check 8).
void clip_checks(Gate& g);

// The whole run after start-up: the checks in order, the clips, the verdict; the exit status.
int run(Gate& g);

}  // namespace releasecheck
