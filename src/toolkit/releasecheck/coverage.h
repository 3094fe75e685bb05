#pragma once
// Checks 5 and 7 of the QA gate and the block they share with check 6: the clip folders the montage draws
// from that hold no usable clip, and the sections of the narration whose fitting footage is short of their
// length (a repeat) or far short (a hole). Both only ever add notes. The lengths of the clips are kept in
// clips/_durations.json, so a later run asks ffprobe only about clips it has not seen.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "toolkit/releasecheck/gate.h"

namespace releasecheck {

// Check 5: a clip counts only above this size (bytes); at most this many blank folders are named.
inline constexpr std::uintmax_t CLIP_FLOOR = 10000;
inline constexpr std::size_t BLANK_NAMED = 20;
// Check 7: sections up to this long are not judged; a section with under this share of its length in
// fitting footage is a hole; at most this many sections are named per note.
inline constexpr double SECTION_MIN = 1.0;
inline constexpr double HOLE_SHARE = 4.0;
inline constexpr std::size_t SECTIONS_NAMED = 6;
// The longest ffprobe may take over one clip.
inline constexpr double PROBE_LIMIT = 30.0;

inline constexpr const char* DURATIONS_FILE = "_durations.json";
inline constexpr const char* MONTAGER_FILE = "montager";

// A registry row's fit tier: none (unmeasured) or field 9 as a whole number. Never throws.
std::optional<long long> row_tier(const Json* row);
// A clip fills a folder unless the rules refused it (tier 0).
bool usable_clip(std::optional<long long> tier);

struct ZoneEntry {
    std::string name;  // also its folder under clips/
    long long start = 1;
};
// The zone a chunk falls in: the last zone whose start is at or below it, the first zone for a chunk before
// them all. Throws std::runtime_error for an empty list.
std::string _zone_for(const std::vector<ZoneEntry>& zones, long long chunk);
// The montager's zone list as its program file states it ("THEMES = [...]" and a line feed); throws
// std::runtime_error naming what is wrong.
std::vector<ZoneEntry> zones_in_program(const fs::path& program);

// What the block's checks share.
struct Clips {
    Json CREATURES = Json::array();
    Json FIGURATIVE = Json::array();
    fs::path CLIPS, SCRIPT;
    std::vector<ZoneEntry> _TH;
    std::vector<std::string> _blank, _refused_only;
    Json _d = Json::object();  // the durations cache
};

// Steps 1 to 4 of the block: the card list, the figurative terms, the paths, the zone list. Throws.
Clips load_clips(const Gate& g);
// Check 5.
void check_folders(Gate& g, Clips& c);
// A clip's length through the cache (ffprobe asked when the cache has no entry for it).
double clip_secs(const Gate& g, Clips& c, const fs::path& clip);
// The seconds of the usable clips of a folder under clips/ (0 for no folder).
double fitting_seconds(const Gate& g, Clips& c, const std::string& folder);
// Check 7.
void check_coverage(Gate& g, Clips& c);

}  // namespace releasecheck
