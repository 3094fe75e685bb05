// The downloader's run state: one process-wide record of the files it works in, the plan values stamped into
// its episode folder, the values worked out at start and the holders the run fills. `start_up` (start_up.h)
// builds it on the main thread before any worker exists; afterwards only the run's holders change. The card
// gate's state is toolkit::card::_CARD().
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/json.h"
#include "toolkit/stockreel/core/judge_state.h"
#include "toolkit/stockreel/core/plan_values.h"
#include "toolkit/stockreel/core/registry_rows.h"
#include "toolkit/stockreel/core/word_set.h"
#include "toolkit/stockreel/core/folder_state.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/search_state.h"
#include "toolkit/stockreel/core/tracked_list.h"

namespace stockreel {

using TextList = std::vector<std::string>;
// Each search the plan ties to sentences, keyed exactly as the plan writes it, with its distinct sentences.
using SentenceMap = std::map<std::string, TextList, std::less<>>;
// The script's chunks by number, each with its white space folded.
using ScriptChunks = std::map<std::int64_t, std::string>;
// A sentence of the script, as written, with the letter runs of its lower-cased text.
struct ScriptSentence {
    std::string text;
    Words said;
};

// A lock that belongs to the place it stands in: copying its holder makes a fresh, unlocked lock.
struct Lock : std::mutex {
    Lock() = default;
    Lock(const Lock&) : std::mutex() {}
    Lock& operator=(const Lock&) { return *this; }
};

// Counts of texts in the order each was first counted.
struct CountMap {
    std::vector<std::pair<std::string, int>> items;
    std::unordered_map<std::string, std::size_t> at;
    void add(const std::string& key, int n = 1);
    int get(const std::string& key) const;  // 0 when not counted
    bool operator==(const CountMap& o) const { return items == o.items; }
};

struct State {
    // The episode folder and the files under clips/.
    std::filesystem::path EP_DIR;
    std::filesystem::path CLIPS_DIR;
    std::filesystem::path REGISTRY;       // _used_sources.json, the no-duplicate registry
    std::filesystem::path RULES_APPLIED;  // _rules_applied.json
    std::filesystem::path RULES_FILE;     // the plan's plan/footage_rules.json beside clips/
    std::filesystem::path CREDITS;
    std::filesystem::path CREDITS_TXT;
    std::filesystem::path LADDER_REPORT;
    std::filesystem::path PROGRESS;
    std::filesystem::path CAPTIONS_FILE;  // _captions.json

    // The plan values, at their defaults until the stamped values replace them.
    std::vector<Theme> THEMES = default_themes();  // the zones: folder names and scenery searches
    TextList HABITAT_TERMS;                        // the planner's habitat phrases
    TrackedList BAN_WORDS;  // the reject list in force, entry texts in plan order; the general pass swaps it
    TextList SCENERY_MUST;  // the words that prove the place
    std::set<std::string> EXTRA_SCENERY;  // card folders that count as scenery beside the ambient ones
    TextList PEOPLE_WORDS;
    TrackedList CREATURE_WORDS;  // the episode's own creatures, in every form a page may use
    // Each family of a subject apart from the place with the signs its pages must show, in file order.
    std::vector<std::pair<std::string, TextList>> APART_SIGNS;
    TextList BUILT_WORDS;  // the built things of a human world's place that are on the reject list
    std::string WORLD;     // "cosmos", "deep sea", "deep earth", "under", or empty for the Earth's lands
    TextList LIBRARY;      // the names under which the stock libraries know the place
    std::string HOUR;      // "night", "dusk" or empty
    TextList RIDDEN;       // the vehicles the episode rides
    std::optional<TextList> GENERAL_SCENE;  // the general pass's scene; none means the built-in sentence
    TextList PIXABAY_CATEGORIES{stockreel::PIXABAY_CATEGORIES.begin(), stockreel::PIXABAY_CATEGORIES.end()};
    std::optional<Json> EV;  // the whole stamped map, when the stamped values were read

    // The environment.
    std::string GPU_GATE;
    std::string GPU_NAME;
    std::vector<std::string> JUDGE_LAUNCHER;  // the picture judge's launcher command, empty when none
    bool INSECURE_TLS = false;                // certificate checks are never switched off
    int DOWNLOAD_WORKERS = stockreel::DOWNLOAD_WORKERS;

    // Worked out at start.
    std::vector<Card> CREATURES;  // the card list, in the map's order
    std::int64_t N_CHUNKS = 1;
    FolderChunks SPAN_CHUNKS;
    double SECONDS_PER_CHUNK = SECONDS_PER_CHUNK_DEFAULT;
    std::string PEXELS_KEY;
    std::string PIXABAY_KEY;
    CountMap UNI;                   // the zone searches' content words
    CountMap BI;                    // and their two-word phrases
    std::set<std::string> PHRASES;  // every phrase counted in either
    TextList HABITAT;               // the habitat rung's phrases
    TextList HABITAT_VOCAB;         // the place vocabulary made from them

    // The run's holders, empty at start.
    std::optional<SpanAt> SPAN_AT;
    std::optional<DirChunks> DIR_CHUNKS;
    std::optional<SpanSentences> SPAN_SENTENCES;
    std::shared_ptr<const SentenceMap> SEARCH_SENTENCES;  // the plan's sentence map, read once on first use
    std::set<std::string> REFUSED_QUERIES_SAID;  // the searches already said to be refused for the land
    Lock REFUSED_QUERIES_LOCK;
    // The film's place from plan/reading.json, read once on first use.
    std::optional<std::string> FILM_PLACE;
    // The script beside the downloader and the film's title, each read once on first use.
    std::shared_ptr<const ScriptChunks> SCRIPT_CHUNKS;
    std::optional<std::string> TITLE;
    std::shared_ptr<const Words> SCRIPT_VOCAB;
    std::shared_ptr<const std::vector<ScriptSentence>> SCRIPT_SENTENCES;
    // The script's words as the holiday test reads them, read the first time a text names a holiday.
    std::shared_ptr<const Words> SCRIPT_WORDS;
    // A plainer search to the sentence search it stands in for (sentences.h: read and written under its
    // lock).
    std::map<std::string, std::string, std::less<>> PLAINER_FOR;
    // The picture model's library search of each sentence (plan/reading.json), by sentence key, read once.
    std::shared_ptr<const std::vector<std::pair<std::string, std::string>>> MODEL_SEARCHES;
    // The plainer searches the judge gave for searches that found nothing (asked_again.h), by failed search.
    std::map<std::string, std::string> AGAIN;
    bool AGAIN_LOADED = false;
    // Each folder's passage (sentences.h), made on its first ask.
    std::map<std::string, std::string, std::less<>> PASSAGES;

    Lock PACE_LOCK;  // the pacing windows and learned limits, and the pace file within the run
    Pacing PACING;
    Lock MONTH_LOCK;  // the spent months and their file
    MonthOut MONTH_OUT;
    // The refusals' tables, each read or changed in one step under API_LOCK; the sources off have their own.
    SourcesOff SRC_OFF;
    Lock API_LOCK;
    std::map<std::string, double> SRC_REST;
    std::map<std::string, int> STRIKES;
    double WAITED = 0.0;
    bool BUDGET_SPENT = false;  // a wait was refused because it would pass the run's wait budget
    // The libraries (families) stood down because they cannot be asked at all, each with its line's cause
    // and address, and the searches in a row each family has met with no connection.
    std::map<std::string, std::pair<std::string, std::string>> UNREACHABLE;
    std::map<std::string, int> NO_CONNECTION;
    // The libraries stood down because their files are no clips (cause and address, as UNREACHABLE), and
    // the files in a row each family has served that failed what a clip must be (under API_LOCK).
    std::map<std::string, std::pair<std::string, std::string>> FILES_REFUSED;
    std::map<std::string, int> BAD_FILES;
    // The bytes every file fetch of the run brought, kept or not, and the most it may bring (0: no limit).
    RunAtomic<std::uint64_t> FETCHED;
    std::uint64_t FETCH_BUDGET = 0;
    Lock DISK_SEARCH_LOCK;        // the search cache in memory and its file
    DiskSearch DISK_SEARCH;
    // The searches (search.h, clients.h, gather.h): the run's answers, the Pixabay last pages, the ffmpeg
    // finding (none: not looked for yet), the searches that got no answer and the all-stood-down flag.
    SearchMemory SEARCH_CACHE;
    Lock SEARCH_CACHE_LOCK;
    PixabayLast PIXABAY_LAST;
    PixabayLast PIXABAY_REFUSED;  // the first page the library refused of each search: none from there is asked
    Lock PIXABAY_LAST_LOCK;
    std::optional<std::string> FFMPEG;
    Lock FFMPEG_LOCK;
    RunAtomic<long> SEARCH_FAILED;
    RunAtomic<bool> RATE_LIMITED;
    // The search settings as run values, read at each use (tests change them).
    bool commons_enabled = COMMONS_ENABLED;
    int search_workers = SEARCH_WORKERS;
    int pixabay_at_once = PIXABAY_AT_ONCE;
    Lock DOWNLOADS_LOCK;          // the download tally
    Downloads DOWNLOADS;
    // The folder filling (folder_state.h, folder_questions.h, prefetch.h).
    LadderEnded LADDER_ENDED;
    FolderSeconds FOLDER_SECONDS;
    Walked WALKED;
    RungLog RUNGLOG = kv::json::Json::object();
    Discard DISCARD;
    // The links whose file server said wait, with how many of their offers it refused so in this run.
    std::map<std::string, int> BUSY_OFFERS;
    // The pauses after a take, fetched on the main thread or ahead (tests set them to 0).
    double take_pause_fetched = 0.4;
    double take_pause_prefetched = 0.1;
    std::thread::id MAIN_THREAD;  // the thread that ran the start-up

    // The no-duplicate registry in memory (registry.h).
    FileInfo FILEINFO;
    TextSet USED_URLS;  // spent source links
    TextSet USED_IDS;   // spent stock ids ("pexels:123", ...)
    HashIndex USED_HASH;
    SizeIndex SIZES;
    // The registry text as last written or as found at the first save; none before either, empty when the
    // file could not be read.
    std::optional<std::string> REGISTRY_TEXT;

    // The captions ledger in memory (captions.h): every answer of the picture judge about a picture, by
    // captions key, each entry {desc, things, sha, tiles, frame}.
    kv::json::Json CAPTIONS = kv::json::Json::object();
    std::int64_t CAPTIONS_JUDGE = 0;  // the question version the sentences answer
    std::int64_t CAPTIONS_TILES = 0;  // the tile-reading version the tiles were read under
    bool CAPTIONS_DIRTY = false;      // an entry changed since the last save

    // The picture judge (judge.h).
    Judge JUDGE;
    JudgeLeave JUDGE_LEAVE;
};

// The one state of the run.
State& state();
// Back to a fresh record (tests start each case from here).
void reset_state();

}  // namespace stockreel
