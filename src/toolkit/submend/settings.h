#pragma once
// The repair branch's settings: where the episode's files lie, every threshold of the chunk diagnosis and
// the repair, and the narration language with the limits that follow from it. One record, filled once by
// `load`; every operation reads its values by name when it runs, so a value replaced afterwards (the repair
// tool's --max-pause) is seen by every later call.

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/linguist/linguist.h"

namespace submend {

// The fault kinds a diagnosis names.
inline constexpr std::string_view MISSING = "MISSING";
inline constexpr std::string_view WRONG = "WRONG";
inline constexpr std::string_view EXTRA = "EXTRA";
inline constexpr std::string_view GAP = "GAP";

struct Settings {
    // Paths: plain texts, nothing is looked at when they are set.
    std::string EP_DIR;      // the folder of the running program, links resolved: the episode folder
    std::string OUTPUT;      // EP_DIR/output
    std::string SRT_DIR;     // the per-chunk transcripts
    std::string BACKUP;      // takes as they were before their first cut
    std::string MANIFEST;    // the record of every cut, beside the backups
    std::string REPORT;      // the repair tool's report
    std::string SCRIPT_TXT;  // the narration script with its CHUNK headers

    double MAX_PAUSE = 0.45;     // s: longest pause kept between cues
    double PAD_SECONDS = 0.4;    // s: silence padded after every take
    double SIL_RMS_DB = -50.0;   // dBFS: a frame at or above it is speech
    int FRAME_MS = 20;           // ms per frame of the loudness profile
    double MIN_CUT = 0.2;        // s: the shortest stretch worth cutting
    double SNAP_WIN = 0.25;      // s: half-width of the search around a cue edge
    double SNAP_MIN = 0.06;      // s: the shortest quiet run a cut end may sit in
    double GUARD = 0.03;         // s: margin kept from each end of that quiet run
    double EDGE = 0.15;          // s: margin left off a gap before it is searched for speech
    double UNTRANS_MIN = 0.35;   // s: speech this long inside a gap is untranscribed speech
    int MIN_MISS_RUN = 3;        // words
    int MIN_WRONG_RUN = 3;       // words
    int MIN_EXTRA_RUN = 2;       // words
    double SPELL_SIM = 0.8;      // letter likeness that makes a swap mere spelling
    double WRONG_BALANCE = 0.5;  // share of the script's words a substitution must say to be WRONG
    int MAX_REPAIRS_PER_CHUNK = 2;
    double REPAIR_MAX_FRACTION = 0.35;  // of the take's length
    double SIM_THRESHOLD = 0.93;
    double MINLEN_RATIO = 0.92;
    double MAX_WPS = 7.0;  // words a second: a faster cue is transcriber noise

    double SCRIPT_SRT_FLOOR = 0.6;  // share of heard words that must agree before subtitles are rewritten
    int SCRIPT_SRT_GAP = 3;         // longest missed script run still placed in a cue

    double EDGE_SOUND_MAX = 1.0;    // s
    double EDGE_SOUND_MIN = 0.25;   // s
    double EDGE_QUIET_DB = 30.0;    // dB below the take's loud level
    double EDGE_SOUND_QUIET = 0.1;  // s
    double EDGE_REST_MIN = 0.6;     // s
    double BREATH_MIN = 0.08;       // s
    double BREATH_MAX = 0.6;        // s

    // The narration language (the toolkit's language record when loaded).
    std::string LANG = "en";
    bool OTHER_LANG = false;
    std::optional<linguist::Limits> _lim;  // only for another narration language
};

// The values for an episode folder and the toolkit's language record as the program set it.
Settings load(std::string_view ep_dir);

// The settings in force: loaded for the program's folder on first use, replaceable afterwards.
Settings& settings();
void set_settings(const Settings& s);

// One console line, flushed at once.
void log(std::string_view m);

}  // namespace submend
