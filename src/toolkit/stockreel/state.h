// The downloader's run state: the plan values the episode folder's stamped values give the run, and the
// folders it works in. The start-up fills it on the main thread; the rules only read it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "toolkit/stockreel/judge.h"
#include "toolkit/stockreel/registry.h"

namespace stockreel {

using TextList = std::vector<std::string>;
// Each search the plan ties to sentences, keyed exactly as the plan writes it, with its distinct sentences.
using SentenceMap = std::map<std::string, TextList, std::less<>>;

struct State {
    TextList BAN_WORDS;       // the reject list in force, entry texts in plan order
    TextList CREATURE_WORDS;  // the episode's own creatures, in every form a page may use
    TextList PEOPLE_WORDS;
    TextList BUILT_WORDS;   // the built things of a human world's place that are on the reject list
    TextList LIBRARY;       // the names under which the stock libraries know the place
    TextList SCENERY_MUST;  // the words that prove the place
    TextList RIDDEN;        // the vehicles the episode rides
    std::string HOUR;       // "night", "dusk" or empty
    std::string WORLD;      // "cosmos", "deep sea", "deep earth", "under", or empty for the Earth's lands
    // Each family of a subject apart from the place with the signs its pages must show, in file order.
    std::vector<std::pair<std::string, TextList>> APART_SIGNS;
    TextList HABITAT;        // the habitat rung's phrases
    TextList HABITAT_VOCAB;  // the place vocabulary made from them at start
    // The plan's card rows, one per narration chunk.
    std::vector<kv::json::Json> CREATURES;
    std::filesystem::path EP_DIR;
    std::filesystem::path CLIPS_DIR;
    // The sentence map, read once on first use.
    std::shared_ptr<const SentenceMap> SEARCH_SENTENCES;

    std::filesystem::path REGISTRY;       // CLIPS_DIR/_used_sources.json
    std::filesystem::path RULES_APPLIED;  // CLIPS_DIR/_rules_applied.json
    std::filesystem::path RULES_FILE;     // the episode's plan/footage_rules.json beside clips/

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
    std::filesystem::path CAPTIONS_FILE;  // CLIPS_DIR/_captions.json
    kv::json::Json CAPTIONS = kv::json::Json::object();
    std::int64_t CAPTIONS_JUDGE = 0;  // the question version the sentences answer
    std::int64_t CAPTIONS_TILES = 0;  // the tile-reading version the tiles were read under
    bool CAPTIONS_DIRTY = false;      // an entry changed since the last save

    // The picture judge (judge.h).
    std::vector<std::string> JUDGE_LAUNCHER;  // the judge's launch command handed over, empty when none
    std::thread::id MAIN_THREAD = std::this_thread::get_id();  // the thread that set the state up
    Judge JUDGE;
    JudgeLeave JUDGE_LEAVE;
};

// The one state of the run.
State& state();
// Every field back to empty (tests start each case from here).
void reset_state();

}  // namespace stockreel
