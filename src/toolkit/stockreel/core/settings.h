// The downloader's settings for its stock-library clients and its searches: the connection, the libraries and
// their licences, the photo shelves, rate limits and pacing, the search cache, the downloads, the default
// zone list, the ladder and the general scene. Word tables of the searches live in vocab_rules.h.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/re.h"

namespace stockreel {

// The clip targets.
inline constexpr int CLIPS_PER_CREATURE = 12;  // the most a subject folder's screen-time target asks
inline constexpr int CLIPS_PER_THEME = 6;      // a zone's target when the plan maps no sentences
inline constexpr int MIN_CLIPS_PER_CREATURE =
    4;                                       // the least a subject folder's target asks; the fewest photos
inline constexpr double SHOT_SECONDS = 7.0;  // seconds of screen one clip covers
inline constexpr double SECONDS_PER_CHUNK_DEFAULT = 20.0;  // a chunk's seconds when the script gives no words
inline constexpr int MIN_PER_FOLDER = 4;     // the coverage pass's floor: a folder under it is short
inline constexpr int MIN_CLIP_WIDTH = 1280;  // the narrowest video file a candidate may offer
inline constexpr int MAX_CLIP_WIDTH = 1920;  // the widest taken, and the width of converted clips

// Result pages asked per search on the card's own rungs, the broadened rung and the habitat rung.
inline constexpr int PAGES_SPECIFIC = 2;
inline constexpr int PAGES_BROAD = 4;
inline constexpr int PAGES_HABITAT = 12;

// The versions stored beside what they describe, so that a newer build redoes what an older one stored.
inline constexpr int JUDGE_VERSION =
    8;  // the rules a clip is judged by; another number makes the purge judge again
inline constexpr int QUESTION_VERSION = 8;  // the question the picture judge is asked
inline constexpr int FIT_VERSION = 3;       // the footage-fit grade
// Why the judge version last moved, said when the pool is judged again.
inline constexpr std::string_view JUDGE_WHY =
    "the judge now takes a page on the THING of its search, never on its adjective alone, and the deep earth "
    "refuses people and made things; it reads four tiles of a real frame of every clip whose world bans what "
    "a tile can show - a fence, a tourist, a car; every pool is read once, then the purge, then a refill of "
    "what it refuses";

// The connection.
inline constexpr double CONNECT_TIMEOUT = 3.0;  // one attempt at connect and handshake together
inline constexpr int CONNECT_TRIES = 3;
inline constexpr double RECV_TIMEOUT = 10.0;  // the longest wait between bytes once connected
inline constexpr std::string_view UA =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/125.0.0.0 "
    "Safari/537.36";
inline constexpr std::string_view UA_API =
    "Korvane/1.0 (sleep documentary montage builder; contact via channel)";

// The libraries: each source's licence, and whether it asks for a credit.
struct Licence {
    std::string_view source;
    std::string_view licence;
    bool attrib;
};
inline constexpr std::array<Licence, 3> SOURCES = {{
    {"pexels",
     "Pexels License - free for commercial use, no attribution required (https://www.pexels.com/license/, "
     "read 2 "
     "Sep 2026)",
     false},
    {"pixabay",
     "Pixabay Content License - free for commercial use, no attribution required "
     "(https://pixabay.com/service/license-summary/, read 2 Sep 2026)",
     false},
    {"commons",
     "Wikimedia Commons, PUBLIC DOMAIN / CC0 files only - commercial use permitted, no attribution legally "
     "required (https://commons.wikimedia.org/wiki/Commons:Reusing_content_outside_Wikimedia, read 2 Sep "
     "2026). "
     "OFF by default: licence clean, corpus unfit - see the note above commons()",
     false},
}};
// The film libraries a search asks, and the photo shelves, in this order.
inline constexpr std::array<std::string_view, 3> FETCHER_NAMES = {"pexels", "pixabay", "commons"};
inline constexpr std::array<std::string_view, 2> PHOTO_FETCHER_NAMES = {"pexels-photo", "pixabay-photo"};
// The sources under the Pexels budget.
inline constexpr std::array<std::string_view, 2> PEXELS_FAMILY = {"pexels", "pexels-photo"};
// The episode's Pixabay categories unless the plan stamps its own.
inline constexpr std::array<std::string_view, 2> PIXABAY_CATEGORIES = {"nature", "animals"};
inline constexpr int PIXABAY_AT_ONCE = 1;
inline constexpr int SEARCH_WORKERS = 6;
inline constexpr bool COMMONS_ENABLED = false;
inline constexpr std::int64_t COMMONS_MAX_BYTES = 188743680;  // 180 MiB
inline constexpr int COMMONS_CLIP_SECS = 30;
// A Commons licence short name that is free to take, read without regard to case.
const kv::re::Pattern& COMMONS_FREE();

// The photo shelves.
inline constexpr bool PHOTOS_FOR_CREATURES = true;
inline constexpr double PHOTO_SECONDS = 10.0;
inline constexpr int PHOTO_MIN_WIDTH = 1920;
inline constexpr double PHOTO_ZOOM = 1.12;

// Rate limits.
inline constexpr int RATE_WAIT_BUDGET = 7200;
inline constexpr int SRC_STRIKES = 3;
inline constexpr double SRC_REST = 600.0;
inline constexpr double MONTH_OVER = 3900.0;

// Pacing the searches.
inline constexpr int PEXELS_PER_HOUR = 200;
inline constexpr int PIXABAY_PER_MINUTE = 100;
inline constexpr double PACE_SAY_LONG = 60.0;
inline constexpr double PACE_SAY_EVERY = 50.0;
inline constexpr double PACE_SKIP_OVER = 20.0;
inline constexpr int PACE_FLOOR = 40;
inline constexpr int PACE_LEARN_VERSION = 4;
inline constexpr double PACE_FULL_SHARE = 0.7;
inline constexpr double PACE_BURST_GAP = 1.5;
inline constexpr double PACE_BURST_SPELL = 1800.0;
inline constexpr double PACE_CUT_SPELL = 900.0;
// The pacing family of each source: a library's film and photo searches share one window.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> PACE_FAMILY = {{
    {"pexels", "pexels"},
    {"pexels-photo", "pexels"},
    {"pixabay", "pixabay"},
    {"pixabay-photo", "pixabay"},
}};
// Each family's published limit, its window in seconds and its name in the pacing lines ("%d": the limit).
struct PaceLimit {
    std::string_view family;
    int limit;
    double window;
    std::string_view name;
};
inline constexpr std::array<PaceLimit, 2> PACE_LIMIT = {{
    {"pexels", PEXELS_PER_HOUR, 3600.0, "Pexels' hour of %d searches"},
    {"pixabay", PIXABAY_PER_MINUTE, 60.0, "Pixabay's minute of %d searches"},
}};

// The search cache.
inline constexpr std::string_view SEARCH_CACHE_FILE = "_search_cache.json";
inline constexpr int SEARCH_CACHE_DAYS = 7;
inline constexpr int SEARCH_CACHE_V = 3;

// Downloads.
inline constexpr int DOWNLOAD_TRIES = 3;
inline constexpr std::array<int, 2> BUSY_CODES = {429, 503};
inline constexpr double BUSY_WAIT = 15.0;
inline constexpr double BUSY_WAIT_MAX = 60.0;
inline constexpr std::int64_t TINY_CLIP_BYTES = 10000;  // a file this size or smaller is no clip
inline constexpr int DOWNLOAD_WORKERS = 4;              // before the environment is read
inline constexpr int PREFETCH_AHEAD = 2;

// One zone: its folder under the clips folder and its scenery searches.
struct Theme {
    std::string name;
    std::vector<std::string> queries;
    bool operator==(const Theme&) const = default;
};
// The zone list an episode folder without stamped zones searches: a fresh copy on every call.
std::vector<Theme> default_themes();

// The ladder.
inline constexpr int LADDER_VERSION = 9;
inline constexpr std::array<std::string_view, 2> LEAN_RUNGS = {"a", "x"};
inline constexpr std::array<std::string_view, 4> PICTURED_RUNGS = {"p", "ps", "z", "zp"};
inline constexpr int BATCHES_PER_RUNG = 12;
inline constexpr int BATCH_WIDTH = 8;

// The general scene of the third pass when the episode stamps none: a fresh copy on every call.
std::vector<std::string> general_sentence();

// The look of each world without an Earth's sky, each an ordered list, in this order.
struct WorldLook {
    std::string_view world;
    std::span<const std::string_view> words;
};
inline constexpr std::string_view COSMOS_LOOK[] = {
    "space",     "orbit",      "orbital",   "planet",     "planets",   "cosmos",    "cosmic", "galaxy",
    "astronaut", "astronauts", "cosmonaut", "spacecraft", "spaceship", "satellite", "nebula", "stars",
    "starry",    "solar",      "lunar",     "martian",    "iss",       "rover",
};
inline constexpr std::string_view DEEP_SEA_LOOK[] = {
    "underwater", "seabed", "seafloor",       "ocean",           "sea",
    "deep",       "marine", "hydrothermal",   "submarine",       "abyss",
    "abyssal",    "dark",   "darkness",       "murky",           "water",
    "depth",      "depths", "bioluminescent", "bioluminescence", "submersible",
};
inline constexpr std::string_view DEEP_EARTH_LOOK[] = {
    "lava", "magma",  "volcanic", "volcano", "underground", "cave", "cavern",
    "mine", "strata", "molten",   "crust",   "mantle",      "core", "geothermal",
};
inline constexpr std::string_view UNDER_LOOK[] = {
    "underground", "tunnel",    "tunnels",     "subway",      "metro",     "station",    "platform",
    "platforms",   "cave",      "caves",       "cavern",      "caverns",   "grotto",     "mine",
    "mines",       "shaft",     "shafts",      "chamber",     "chambers",  "passage",    "passages",
    "catacomb",    "catacombs", "crypt",       "crypts",      "cellar",    "cellars",    "bunker",
    "vault",       "vaults",    "stalactites", "stalagmites", "escalator", "escalators", "tube",
};

inline constexpr std::array<WorldLook, 4> WORLD_LOOK = {{
    {"cosmos", COSMOS_LOOK},
    {"deep sea", DEEP_SEA_LOOK},
    {"deep earth", DEEP_EARTH_LOOK},
    {"under", UNDER_LOOK},
}};
// The look of one world; empty for a world not in the map.
std::span<const std::string_view> world_look(std::string_view world);

}  // namespace stockreel
