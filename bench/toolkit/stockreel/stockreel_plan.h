// The downloader's run state filled from one of the planner's committed footage-rules fixtures, for the
// downloader's benchmarks.
#pragma once

#include <string>
#include <vector>

#include "common/json.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel_bench {

inline std::vector<std::string> texts_of(const kv::json::Json& rules, const char* key) {
    std::vector<std::string> out;
    if (rules.contains(key))
        for (const auto& v : rules[key]) out.push_back(v.get<std::string>());
    return out;
}

// Resets the run state and takes the fixture's reject list, creatures, people, built words and must words
// (the must words are the place vocabulary, as the start-up makes it).
inline void use_footage_rules(const std::string& fixture) {
    const auto file = kv::json::load(std::string(KV_FIXTURES_DIR "/autoplan/") + fixture);
    const auto& rules = file["footage_rules"];
    stockreel::reset_state();
    auto& s = stockreel::state();
    s.BAN_WORDS = texts_of(rules, "ban_words");
    s.CREATURE_WORDS = texts_of(rules, "creature_words");
    s.PEOPLE_WORDS = texts_of(rules, "people_words");
    s.BUILT_WORDS = texts_of(rules, "built_words");
    s.SCENERY_MUST = texts_of(rules, "scenery_must");
    s.HABITAT_VOCAB = s.SCENERY_MUST;
}

}  // namespace stockreel_bench
