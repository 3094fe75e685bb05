// The downloader's run state: the plan values the episode folder's stamped values give the run, and the
// folders it works in. The start-up fills it on the main thread; the rules only read it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "toolkit/stockreel/words.h"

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

// The picture judge as the run knows it; the judge client fills it when it reads the judge's health.
struct Judge {
    std::optional<bool> llama;  // the larger llama.cpp judge answers; none before its health was read
};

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
    Judge JUDGE;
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
};

// The one state of the run.
State& state();
// Every field back to empty (tests start each case from here).
void reset_state();

}  // namespace stockreel
