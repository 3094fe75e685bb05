// The downloader's run state: the plan values the episode folder's stamped values give the run, and the
// folders it works in. The start-up fills it on the main thread; the rules only read it.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"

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
};

// The one state of the run.
State& state();
// Every field back to empty (tests start each case from here).
void reset_state();

}  // namespace stockreel
