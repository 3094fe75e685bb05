#pragma once
// The montage preflight: after the install, every card of the episode must be named in the narration
// of the chunks it covers and have somewhere to get footage from, and every chunk must carry a card.
// Its result line holds "coverage" and "anchors"; the build step keeps that line as its summary.
#include <filesystem>
#include <string>
#include <vector>

#include "common/json.h"

namespace factory::preflight_montage {

using Json = kv::json::Json;

struct Result {
    bool ok = false;
    int cards = 0;     // cards tested (a card named "scene" is not tested, but counts as named)
    int named = 0;     // cards whose words occur in their own chunks
    int chunks = 0;    // narration chunks
    int anchored = 0;  // chunks that carry a card
    std::vector<std::string> problems;  // one line per fault, in card order
    std::string line;                   // the "montage preflight: coverage ..." line
};

// Judges card rows (one per chunk, as expand_spans gives them) against the chunk bodies.
Result check(const std::vector<std::string>& bodies, const Json& rows);

// The preflight of an installed episode folder: its "script.txt" against the card rows of "spec.json".
// A folder without either fails with a problem line saying what is missing.
Result run(const std::filesystem::path& ep_dir);

}  // namespace factory::preflight_montage
